#pragma once

#include <cstdint>

namespace quillon::testing {

// The pictures the fake portal's PipeWire node plays, one after another: a gradient that moves
// with the picture's number and a band that tells the number apart, as blue, green, red, unused.
constexpr int kPictureCount = 4;

inline void PicturePixel(int number, int x, int y, uint8_t* bgrx) {
  bgrx[0] = uint8_t((x + 16 * number) & 0xFF);
  bgrx[1] = uint8_t((y * 3) & 0xFF);
  bgrx[2] = uint8_t(y < 20 ? 60 * number : (x ^ y) & 0xFF);
  bgrx[3] = 0;
}

// Which picture (of width x height) a w x h area cut from it at (x, y) shows, black off the
// picture; -1 for none. `shown(column, row)` is the area's pixel as 0xRRGGBB, `seen(rgb)` what a
// picture's pixel becomes on the way (such as the halftone mapping of a recording).
template <typename TShown, typename TSeen>
int ShownPicture(int x, int y, int w, int h, int width, int height, TShown shown, TSeen seen) {
  for (int number = 0; number < kPictureCount; ++number) {
    bool same = true;
    for (int row = 0; row < h && same; ++row)
      for (int column = 0; column < w && same; ++column) {
        uint8_t p[4] = {};
        const int px = x + column, py = y + row;
        if (px >= 0 && py >= 0 && px < width && py < height) PicturePixel(number, px, py, p);
        same = shown(column, row) == seen(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
      }
    if (same) return number;
  }
  return -1;
}

}  // namespace quillon::testing
