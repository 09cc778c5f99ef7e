#pragma once

#include <string>
#include <string_view>

#include "gif/output_steps.h"

namespace quillon {

// The file's section for what a save does to make the file smaller. The program reads it when
// present and never writes it: the user adds it to ask for a smaller file.
inline constexpr std::string_view kOutputSection = "Output";

// The steps the section asks for; none without it. Keys: Fps (frames a second), Scale (a share
// of each side, as 0.75), Width (pixels), Lossy (colour distance), MaxSizeKB (1 KB = 1024
// bytes). A value that is not a number, or out of its range, is left at "none".
TOutputSteps ReadOutputSettings(const std::string& filePath);

}  // namespace quillon
