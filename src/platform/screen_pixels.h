#pragma once

#include <cstddef>
#include <cstdint>

namespace quillon {

// A rectangle of device pixels on the screen, 32 bits a pixel (blue, green, red, unused), rows
// from the top. Points to memory owned by the source that produced it, valid until its next
// copy.
struct TScreenPixels {
  uint8_t* Bits = nullptr;
  size_t Stride = 0;
  int Width = 0;
  int Height = 0;
};

}  // namespace quillon
