#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

// One picture of an animation as it shows on screen: width x height pixels of red, green, blue,
// alpha (0 where nothing opaque covers the point), rows from the top, and for how long.
struct TComposedFrame {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgba;
  int DelayMs = 0;
};

// Calls `take` with each frame of a GIF file in order, composed as the player shows it and with
// the time the player shows it for. Returns the number of frames. Throws std::runtime_error with
// a message for the user for a file that cannot be read or has nothing to show.
int ForEachComposedFrame(const std::string& path,
                         const std::function<void(const TComposedFrame&)>& take);

}  // namespace quillon
