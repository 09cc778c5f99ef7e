#pragma once

#include <string>

#include "export/composed_frames.h"

namespace quillon {

enum class TVideoFormat {
  Apng,  // animated PNG: every picture exact
  Mp4,   // H.264 in yuv420p, the size made even, as browsers play it
  WebM,  // VP9 in yuv420p
};

// Writes the GIF at `gifPath` as a video at `outPath`, each picture shown from the moment the
// GIF shows it (in milliseconds) and the last one for its own time. Throws std::runtime_error
// with a message for the user, or TSaveCancelled when `control` cancels it; no file is left at
// `outPath` then.
void ExportVideo(const std::string& gifPath, const std::string& outPath, TVideoFormat format,
                 const TExportControl& control = {});

}  // namespace quillon
