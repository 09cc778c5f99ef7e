#include "library/file_actions.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>
#include <QWidget>

#include "library/gif_folder.h"

namespace quillon {

namespace {

QString ToQString(const std::string& path) {
  return QFile::decodeName(path.c_str());
}

// A path that names a folder, even one that is gone, is not a GIF.
bool MayNameAFile(const QString& path) {
  return !path.isEmpty() && !path.endsWith(u'/') && !QFileInfo(path).isDir();
}

void OpenFolder(const QString& folder) {
  // Started directly, never through a shell: the folder is one argument whatever it contains.
  QProcess::startDetached(QStringLiteral("xdg-open"), {folder});
}

}  // namespace

std::unique_ptr<QMimeData> MakeFileMimeData(const std::string& path) {
  const QString file = ToQString(path);
  const QUrl url = QUrl::fromLocalFile(file);
  auto data = std::make_unique<QMimeData>();
  data->setUrls({url});
  data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
  data->setData(QStringLiteral("application/x-kde-cutselection"), "0");
  data->setText(file);
  return data;
}

void CopyGifToClipboard(const std::string& path) {
  if (!MayNameAFile(ToQString(path))) return;
  QGuiApplication::clipboard()->setMimeData(MakeFileMimeData(path).release());
}

void DeleteGifFile(const std::string& path, const std::string& gifsFolder) {
  if (!IsRegularFileIn(path, gifsFolder)) return;
  QFile::moveToTrash(ToQString(path));
}

void ShowInExplorer(const std::string& path, QWidget* mainWindow) {
  const QString file = ToQString(path);
  if (file.isEmpty()) return;
  if (mainWindow) mainWindow->showMinimized();
  const QString folder = QFileInfo(file).absolutePath();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    OpenFolder(folder);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
  // Asynchronous, so a slow file manager start never freezes the window.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [folder](QDBusPendingCallWatcher* finished) {
                     if (finished->isError()) OpenFolder(folder);
                     finished->deleteLater();
                   });
}

}  // namespace quillon
