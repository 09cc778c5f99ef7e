#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/bitmap.h"

namespace quillon::testing {

// A short stretch of screen as a recorder sees it: 32-bit captures.
struct ScreenScenario {
  std::string Name;
  std::vector<TBitmap> Captures;
};

// one frame, identical frames, a moving cursor-like square, scrolling text, full-screen changes,
// a caret and a tooltip that show for a tick or two.
std::vector<ScreenScenario> ScreenScenarios();

// What a capture looks like in the recording: every pixel the nearest halftone colour, as
// 0xRRGGBB.
std::vector<uint32_t> HalftoneScreen(const TBitmap& capture);

// The screens of a recording with how long each stays, consecutive equal screens joined.
using Timeline = std::vector<std::pair<std::vector<uint32_t>, int>>;
Timeline JoinTimeline(const std::vector<std::vector<uint32_t>>& screens,
                      const std::vector<int>& delays);

}  // namespace quillon::testing
