#pragma once

#include <algorithm>
#include <cstdint>

namespace quillon {

// The capture period a new settings file, the recorder and the command-line tool start with.
inline constexpr int32_t kDefaultTimerMs = 150;

// A frame's delay is 16 bits of hundredths of a second in a GIF.
inline constexpr int64_t kLongestDelayCs = 0xFFFF;

// `delayCs` as a frame can hold it: a longer wait shows for the longest delay rather than
// wrapping round to a short one.
inline constexpr uint16_t FrameDelayCs(int64_t delayCs) {
  return uint16_t(std::clamp<int64_t>(delayCs, 0, kLongestDelayCs));
}

// The delay of a frame captured every `timerMs` milliseconds.
inline constexpr uint16_t TimerDelayCs(int64_t timerMs) {
  return FrameDelayCs(timerMs / 10);
}

}  // namespace quillon
