#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/dither_engine.h"
#include "gif/gif_types.h"

namespace quillon {

// The engine for a dither mode: the plain walker for Nearest, error diffusion for
// FloydSteinberg; none for any other value.
std::unique_ptr<TDitherEngine> CreateDitherEngine(TDitherMode mode, int rowWidth,
                                                  TColorLookup& matcher);

// Floyd-Steinberg with one shared error row per channel and running partial sums.
class TFloydSteinbergDitherer : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(int rowWidth, TColorLookup& matcher);
  int DitherPixel(uint8_t& red, uint8_t& green, uint8_t& blue) override;
  void EndRow() override;

 private:
  std::vector<int32_t> cells_;  // (width + 2) cells of red, green, blue
  int cell_ = 0;
  std::array<int32_t, 3> carry_{};    // C: the error owed to the next pixel of the row
  std::array<int32_t, 3> partial_{};  // D: the last error
  std::array<int32_t, 3> pending_{};  // E: the sum for the cell below, short of its last share
};

}  // namespace quillon
