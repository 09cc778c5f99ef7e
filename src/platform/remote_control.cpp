/*
 * Serves commands on the session bus and sends them to another running instance. TRemoteControl
 * exports its scriptable slots at kPath and queues for kService, and each slot forwards to the
 * onCommand callback. SendRemoteCommand runs in a second process: it checks that kService has an
 * owner and then calls the matching method by the name from RemoteCommandMethod.
 */
#include "platform/remote_control.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace quillon {

namespace {

// Named after the program's AppStream id.
const QString kService = QStringLiteral("io.github.quillon.quillon");
const QString kPath = QStringLiteral("/io/github/quillon/quillon");
const QString kInterface = QStringLiteral("io.github.quillon.quillon.Control");
constexpr int kAnswerMs = 5000;

}  // namespace

TRemoteControl::TRemoteControl(std::function<void(TRemoteCommand)> onCommand)
    : onCommand_(std::move(onCommand)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return;
  // Without the object the service name would answer no calls, so registration stops here and the
  // destructor has nothing to undo.
  if (!bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots)) return;
  registered_ = true;
  bus.interface()->registerService(kService, QDBusConnectionInterface::QueueService,
                                   QDBusConnectionInterface::DontAllowReplacement);
}

TRemoteControl::~TRemoteControl() {
  if (!registered_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(kPath);
  bus.unregisterService(kService);
}

void TRemoteControl::StartStop() {
  onCommand_(TRemoteCommand::StartStop);
}

void TRemoteControl::PauseResume() {
  onCommand_(TRemoteCommand::PauseResume);
}

void TRemoteControl::Discard() {
  onCommand_(TRemoteCommand::Discard);
}

TSendResult SendRemoteCommand(TRemoteCommand command) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface())
    return {TSendOutcome::Failed, QStringLiteral("there is no D-Bus session bus to reach it on")};
  // No owner means no instance is running, which the caller reports differently from a failure.
  if (!bus.interface()->isServiceRegistered(kService).value())
    return {TSendOutcome::NotRunning, {}};
  QDBusMessage call = QDBusMessage::createMethodCall(
      kService, kPath, kInterface, QString::fromLatin1(RemoteCommandMethod(command)));
  // Blocks for at most five seconds, so an instance that does not answer holds up the sender only
  // that long.
  const QDBusMessage answer = bus.call(call, QDBus::Block, kAnswerMs);
  if (answer.type() == QDBusMessage::ErrorMessage) {
    // It ended between the look-up and the call.
    if (answer.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"))
      return {TSendOutcome::NotRunning, {}};
    return {TSendOutcome::Failed, answer.errorMessage()};
  }
  return {TSendOutcome::Sent, {}};
}

}  // namespace quillon
