#pragma once

#include <optional>
#include <string>

#include "export/composed_frames.h"

namespace quillon {

// The formats a GIF can be exported to.
enum class TShareFormat {
  WebP,  // animated WebP
  Apng,  // animated PNG
  Mp4,   // H.264
  WebM,  // VP9
};

// The format a file name's extension asks for (.webp, .png or .apng, .mp4, .webm, in any case);
// none for another.
std::optional<TShareFormat> ShareFormatOf(const std::string& fileName);

// Writes the GIF at `gifPath` to `outPath` in `format`; a WebP is lossless when `webpQuality` is
// below 0, else lossy at that quality. Throws std::runtime_error with a message for the user, or
// TSaveCancelled when `control` cancels it; no file is left at `outPath` then.
void ExportGif(const std::string& gifPath, const std::string& outPath, TShareFormat format,
               int webpQuality = -1, const TExportControl& control = {});

}  // namespace quillon
