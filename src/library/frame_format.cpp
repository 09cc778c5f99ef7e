#include "library/frame_format.h"

namespace quillon {

// Picks the export format from the file name's last extension, falling back to `current`.
TFrameFormat FormatForFileName(const std::string& fileName, TFrameFormat current) {
  if (fileName.empty()) return current;
  const size_t dot = fileName.rfind('.');
  // A name with no dot is taken whole as the extension: "gif" becomes ".gif" and selects Gif,
  // while "/a.b/clip" gives ".b/clip" and keeps `current`.
  const std::string extension = dot == std::string::npos ? "." + fileName : fileName.substr(dot);
  if (extension == ".bmp") return TFrameFormat::Bmp;
  if (extension == ".jpg") return TFrameFormat::Jpeg;
  if (extension == ".gif") return TFrameFormat::Gif;
  if (extension == ".png") return TFrameFormat::Png;
  return current;
}

}  // namespace quillon
