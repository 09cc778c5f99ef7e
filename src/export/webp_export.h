#pragma once

#include <string>

namespace quillon {

// Writes the GIF at `gifPath` as an animated WebP at `webpPath`: lossless when `quality` is
// below 0, else lossy at that quality (0..100). Throws std::runtime_error with a message for the
// user; no file is left at `webpPath` then.
void ExportWebP(const std::string& gifPath, const std::string& webpPath, int quality);

}  // namespace quillon
