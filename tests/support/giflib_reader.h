#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif/gif_types.h"

namespace quillon::testing {

// A GIF as giflib reads it: the independent check of what the codec writes.
struct TDecodedFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<TRgb> LocalTable;  // empty when the frame has none
  std::vector<uint8_t> Pixels;
};

struct TDecodedGif {
  int Width = 0, Height = 0;
  std::vector<TRgb> GlobalTable;
  std::vector<TDecodedFrame> Frames;
};

// Decodes with DGifSlurp; fails the running test (and returns false) when giflib rejects the data.
bool DecodeWithGiflib(const std::vector<uint8_t>& file, TDecodedGif& gif);

}  // namespace quillon::testing
