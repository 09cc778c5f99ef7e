#pragma once

#include <cstdint>

namespace quillon::testing {

// The pictures the fake portal's PipeWire node plays, one after another: a gradient that moves
// with the picture's number and a band that tells the number apart, as blue, green, red, unused.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr int kPictureCount = 4;

inline void PicturePixel(int number, int x, int y, uint8_t* bgrx) {
  bgrx[0] = uint8_t((x + 16 * number) & 0xFF);
  bgrx[1] = uint8_t((y * 3) & 0xFF);
  bgrx[2] = uint8_t(y < 20 ? 60 * number : (x ^ y) & 0xFF);
  bgrx[3] = 0;
}

}  // namespace quillon::testing
