#pragma once

#include <atomic>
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

// How an export goes: `Progress` hears the share of the frames done, in percent, as it rises;
// a set `Cancel` stops the export with TSaveCancelled before the next frame, leaving no file.
struct TExportControl {
  std::function<void(int percent)> Progress;
  const std::atomic<bool>* Cancel = nullptr;
};

// Calls `take` with each frame of a GIF file in order, composed as the player shows it and with
// the time the player shows it for, and tells `control` how far it got. Returns the number of
// frames. Throws std::runtime_error with a message for the user for a file that cannot be read or
// has nothing to show.
int ForEachComposedFrame(const std::string& path,
                         const std::function<void(const TComposedFrame&)>& take,
                         const TExportControl& control = {});

}  // namespace quillon
