#pragma once

namespace quillon {

// The names of the shared values other than the settings (whose names are the settings' keys).
// "mode": 1 in record mode, 0 in player mode.
inline constexpr const char* kModeValue = "mode";
// "fie_gif": the full path of the current GIF file. The spelling is the name's own.
inline constexpr const char* kGifFileValue = "fie_gif";

}  // namespace quillon
