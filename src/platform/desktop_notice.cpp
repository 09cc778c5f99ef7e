#include "platform/desktop_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace quillon {

namespace {

// Long enough for a notification daemon that the bus starts on demand.
constexpr int kAnswerMs = 2000;

}  // namespace

bool ShowDesktopNotice(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // Application name, notification replaced (none), icon, summary, body, actions, hints and
  // timeout (the server's own).
  call << QStringLiteral("Quillon") << 0u << QStringLiteral("dialog-error") << summary << body
       << QStringList() << QVariantMap() << -1;
  return bus.call(call, QDBus::Block, kAnswerMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace quillon
