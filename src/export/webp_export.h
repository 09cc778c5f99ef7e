#pragma once

#include <string>

#include "export/composed_frames.h"

namespace quillon {

// Writes the GIF at `gifPath` as an animated WebP at `webpPath`: lossless when `quality` is
// below 0, else lossy at that quality (0..100). Throws std::runtime_error with a message for the
// user, or TSaveCancelled when `control` cancels it; no file is left at `webpPath` then.
void ExportWebP(const std::string& gifPath, const std::string& webpPath, int quality,
                const TExportControl& control = {});

}  // namespace quillon
