#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "library/frame_format.h"
#include "shared/bitmap.h"

class QWidget;

namespace quillon {

// Saves the picture of the main window's image area as a BMP, JPEG, GIF or PNG file. The format
// follows the chosen name's extension; a name that names none keeps the format used last.
class TFrameExporter {
 public:
  // `currentFrame` returns the bitmap the image area holds (empty when it shows nothing). The
  // save dialog is owned by `dialogOwner`.
  TFrameExporter(QWidget* dialogOwner, std::function<TBitmap()> currentFrame);
  TFrameExporter(const TFrameExporter&) = delete;
  TFrameExporter& operator=(const TFrameExporter&) = delete;

  uint8_t FormatIndex() const { return uint8_t(format_); }

  // Asks for a file name in the "Save file" dialog; on OK selects the format and saves.
  void ExportFrame();
  void SelectFormat(const std::string& fileName);
  // Writes the current frame in the selected format; nothing when the image area is empty. A
  // failed write leaves any earlier file of that name as it was.
  void SaveFrame(const std::string& fileName);

 private:
  QWidget* dialogOwner_;
  std::function<TBitmap()> currentFrame_;
  TFrameFormat format_ = TFrameFormat::Bmp;
  // What the dialog keeps between exports: the folder of the last save (the working folder at
  // first) and the file type chosen last.
  QString folder_;
  QString fileType_;
};

}  // namespace quillon
