/*
 * Picks an export format from a file name's extension and sends a GIF to the matching exporter.
 * WebP goes to the WebP encoder with its quality, and the other three go to the video exporter
 * with the matching video format.
 */
#include "export/share_formats.h"

#include <algorithm>
#include <filesystem>

#include "export/video_export.h"
#include "export/webp_export.h"

namespace quillon {

std::optional<TShareFormat> ShareFormatOf(const std::string& fileName) {
  // Only the last extension counts, dot included: "clip.tar.WEBM" gives ".WEBM", which is lowered
  // to ".webm". A name with no dot gives an empty extension and so no format.
  std::string extension = std::filesystem::path(fileName).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (extension == ".webp") return TShareFormat::WebP;
  if (extension == ".png" || extension == ".apng") return TShareFormat::Apng;
  if (extension == ".mp4") return TShareFormat::Mp4;
  if (extension == ".webm") return TShareFormat::WebM;
  return std::nullopt;
}

// `webpQuality` is read only for WebP.
void ExportGif(const std::string& gifPath, const std::string& outPath, TShareFormat format,
               int webpQuality, const TExportControl& control) {
  switch (format) {
    case TShareFormat::WebP:
      return ExportWebP(gifPath, outPath, webpQuality, control);
    case TShareFormat::Apng:
      return ExportVideo(gifPath, outPath, TVideoFormat::Apng, control);
    case TShareFormat::Mp4:
      return ExportVideo(gifPath, outPath, TVideoFormat::Mp4, control);
    case TShareFormat::WebM:
      return ExportVideo(gifPath, outPath, TVideoFormat::WebM, control);
  }
}

}  // namespace quillon
