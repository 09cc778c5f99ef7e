#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <string>

class QThread;
class QWidget;

namespace quillon {

// A note for the user on how an export goes; a lasting one stays until the next.
using TExportNote = std::function<void(const QString& text, bool lasting)>;

// "Export as...": asks for a file name in a save dialog (first in the Videos folder, then where
// the last export went), then writes the current GIF in the format of the name's extension (WebP,
// APNG, MP4, WebM) on a thread of its own, so the window goes on while it works. `note` hears
// "Exporting clip.mp4..." and then how far it got ("Exporting clip.mp4... 40 %") until it ends,
// and then what was written; a failure is also shown in a message box.
class TGifExporter : public QObject {
  Q_OBJECT

 public:
  explicit TGifExporter(QWidget* dialogOwner, TExportNote note = {});
  // Stops an export still running at its next frame, leaving no file, and waits for it.
  ~TGifExporter() override;

  // Nothing when `gifPath` is empty; only the note again while an export is still running.
  void Export(const std::string& gifPath);
  bool Busy() const { return worker_ != nullptr; }

 private:
  void Note(const QString& text, bool lasting) const;

  QWidget* dialogOwner_;
  TExportNote note_;
  QThread* worker_ = nullptr;
  std::atomic<bool> cancel_ = false;  // read by the export running
  QString running_;                   // the file name of the export running
  QString folder_;                    // of the last export
};

}  // namespace quillon
