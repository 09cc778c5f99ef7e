#include "library/file_actions.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "library/bitmap_image.h"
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

// Makes `folder`, and the folders above it that are missing, private to the user (0700);
// 0 when it is a folder in the end, else the errno value of what failed.
int MakePrivateFolders(const std::filesystem::path& folder) {
  struct stat status;
  if (stat(folder.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  if (folder.has_relative_path())
    if (const int error = MakePrivateFolders(folder.parent_path())) return error;
  if (mkdir(folder.c_str(), 0700) == 0) return 0;
  const int error = errno;
  // Made meanwhile by another program: as good.
  const bool made =
      error == EEXIST && stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  return made ? 0 : error;
}

// The home trash ($XDG_DATA_HOME/Trash with files/ and info/), made when missing as the
// desktop's trash rules ask: Qt would put the file in the current folder instead. Returns what
// went wrong, or "".
std::string MakeHomeTrash() {
  const std::filesystem::path dataHome =
      QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
          .toStdString();
  if (dataHome.empty()) return "There is no home folder for the trash.";
  for (const char* folder : {"Trash/files", "Trash/info"}) {
    const std::filesystem::path path = dataHome / folder;
    if (const int error = MakePrivateFolders(path))
      return "Cannot create the trash folder " + path.string() + ": " + std::strerror(error) + ".";
  }
  return "";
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

void CopyGifToClipboard(const std::string& path, const TBitmap& frameOnShow) {
  if (!MayNameAFile(ToQString(path))) return;
  std::unique_ptr<QMimeData> data = MakeFileMimeData(path);
  QFile file(ToQString(path));
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    // Only a GIF's bytes are offered as one: the Gifs folder may hold any file.
    if (file.error() == QFileDevice::NoError && bytes.startsWith("GIF8"))
      data->setData(QStringLiteral("image/gif"), bytes);
  }
  if (!frameOnShow.IsEmpty()) {
    QByteArray png;
    QBuffer buffer(&png);
    if (buffer.open(QIODevice::WriteOnly) && ToQImage(frameOnShow).save(&buffer, "PNG"))
      data->setData(QStringLiteral("image/png"), png);
  }
  QGuiApplication::clipboard()->setMimeData(data.release());
}

std::string DeleteGifFile(const std::string& path, const std::string& gifsFolder) {
  if (!IsRegularFileIn(path, gifsFolder)) return "";
  std::string problem = MakeHomeTrash();
  if (problem.empty()) {
    QFile file(ToQString(path));
    if (file.moveToTrash()) return "";
    problem = file.errorString().toStdString();
  }
  return "The file stays where it is, it could not be moved to the trash:\n" + path + "\n\n" +
         problem;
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
