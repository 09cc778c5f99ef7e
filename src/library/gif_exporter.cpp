/*
 * Runs one export at a time: Export asks for a target name, accepts it only when its extension
 * gives a share format, then starts a QThread calling ExportGif with a cancel flag and a progress
 * callback. A non-null worker_ is the busy state, and any second request only repeats the note.
 * The thread's outcome comes back through a shared string, where empty means success and anything
 * else is reported in a note and a message box.
 */
#include "library/gif_exporter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QThread>
#include <memory>
#include <new>
#include <stdexcept>

#include "export/share_formats.h"
#include "gif/output_steps.h"
#include "gif/recording_save.h"

namespace quillon {

namespace {

// Exports are no GIFs for the Gifs list to play: the first goes to the Videos folder, or home.
QString FirstExportFolder() {
  const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  return !videos.isEmpty() && QDir(videos).exists() ? videos : QDir::homePath();
}

}  // namespace

TGifExporter::TGifExporter(QWidget* dialogOwner, TExportNote note)
    : dialogOwner_(dialogOwner), note_(std::move(note)) {}

TGifExporter::~TGifExporter() {
  if (!worker_) return;
  cancel_ = true;
  // The running thread reads cancel_ through the control's pointer, so it must end before the
  // exporter is freed.
  worker_->wait();
  delete worker_;
}

void TGifExporter::Note(const QString& text, bool lasting) const {
  if (note_) note_(text, lasting);
}

void TGifExporter::Export(const std::string& gifPath) {
  if (gifPath.empty()) return;
  if (worker_) {
    Note(QStringLiteral("Still exporting %1...").arg(running_), true);
    return;
  }
  const QString gif = QString::fromStdString(gifPath);
  // Empty only until a name is accepted; from then on it is the folder of the last chosen name.
  if (folder_.isEmpty()) folder_ = FirstExportFolder();
  const QString suggested = folder_ + QLatin1Char('/') + QFileInfo(gif).completeBaseName();
  QString filter = QStringLiteral("WebP animation (*.webp)");
  const QString name = QFileDialog::getSaveFileName(
      dialogOwner_, QStringLiteral("Export as"), suggested + QStringLiteral(".webp"),
      QStringLiteral("WebP animation (*.webp);;Animated PNG (*.png);;MP4 video (*.mp4);;"
                     "WebM video (*.webm)"),
      &filter);
  if (name.isEmpty()) return;
  folder_ = QFileInfo(name).absolutePath();
  const std::string out = name.toStdString();
  const std::optional<TShareFormat> format = ShareFormatOf(out);
  if (!format) {
    QMessageBox::warning(dialogOwner_, QStringLiteral("Quillon v1.0"),
                         QStringLiteral("Give the file the extension of its format: .webp, "
                                        ".png, .mp4 or .webm."));
    return;
  }
  running_ = QFileInfo(name).fileName();
  Note(QStringLiteral("Exporting %1...").arg(running_), true);
  // Shared by both lambdas: the worker writes it before the thread finishes, and the finished
  // handler reads it afterwards.
  auto failure = std::make_shared<std::string>();
  cancel_ = false;
  TExportControl control;
  control.Cancel = &cancel_;
  // Heard on the window's thread; nothing more once the exporter is gone.
  control.Progress = [this, file = running_](int percent) {
    QMetaObject::invokeMethod(
        this,
        [this, file, percent] {
          if (worker_ && running_ == file)
            Note(QStringLiteral("Exporting %1... %2 %").arg(file).arg(percent), true);
        },
        Qt::QueuedConnection);
  };
  worker_ = QThread::create([gifPath, out, format = *format, failure, control] {
    try {
      ExportGif(gifPath, out, format, -1, control);
    } catch (const TSaveCancelled&) {
      *failure = "cancelled";
    } catch (const std::bad_alloc&) {
      *failure = "Not enough memory";
    } catch (const std::exception& error) {
      *failure = error.what();
    }
  });
  connect(worker_, &QThread::finished, this, [this, name, failure] {
    // This handler runs on the exporter's thread; worker_ is cleared first, so Busy turns false
    // and Export may start again.
    worker_->deleteLater();
    worker_ = nullptr;
    if (failure->empty()) {
      // The size is read back from the written file itself.
      const uint64_t bytes = uint64_t(QFileInfo(name).size());
      Note(QStringLiteral("Exported %1: %2")
               .arg(running_, QString::fromStdString(DescribeSize(bytes))),
           false);
      return;
    }
    Note(QStringLiteral("The export of %1 failed").arg(running_), false);
    QMessageBox::warning(dialogOwner_, QStringLiteral("Quillon v1.0"),
                         QStringLiteral("The export failed:\n") + QString::fromStdString(*failure));
  });
  worker_->start();
}

}  // namespace quillon
