#pragma once

#include <QObject>
#include <QString>
#include <string>

class QThread;
class QWidget;

namespace quillon {

// "Export as...": asks for a file name in a save dialog, then writes the current GIF in the format
// of the name's extension (WebP, APNG, MP4, WebM) on a thread of its own, so the window goes on
// while it works; a failure is shown in a message box when it ends.
class TGifExporter : public QObject {
  Q_OBJECT

 public:
  explicit TGifExporter(QWidget* dialogOwner);
  // Waits for an export still running.
  ~TGifExporter() override;

  // Nothing when `gifPath` is empty or an export is still running.
  void Export(const std::string& gifPath);
  bool Busy() const { return worker_ != nullptr; }

 private:
  QWidget* dialogOwner_;
  QThread* worker_ = nullptr;
  QString folder_;  // of the last export
};

}  // namespace quillon
