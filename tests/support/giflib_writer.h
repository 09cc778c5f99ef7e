#pragma once

#include <string>
#include <vector>

#include "shared/rgb.h"

namespace quillon::testing {

// Writes, with giflib, a looping GIF of width x height whose frame i is filled with colours[i],
// each shown for delay hundredths of a second.
void WriteSolidFramesGif(const std::string& path, const std::vector<TRgb>& colors, int width,
                         int height, int delay);

}  // namespace quillon::testing
