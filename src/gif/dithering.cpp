/*
 * Floyd-Steinberg diffusion over the plain walker: each pixel adds the error owed to it, is mapped
 * by the base engine, then spreads its own error in sixteenths to the next pixel and to cells read
 * on the next row.
 */
#include "gif/dithering.h"

#include <algorithm>

namespace quillon {

namespace {

uint8_t Clamped(int value) {
  return uint8_t(std::clamp(value, 0, 255));
}

}  // namespace

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int rowWidth, TColorLookup& matcher)
    : TDitherEngine(rowWidth, matcher), cells_(3 * size_t(rowWidth + 2)) {}

int TFloydSteinbergDitherer::DitherPixel(uint8_t& red, uint8_t& green, uint8_t& blue) {
  int32_t* cell = &cells_[3 * size_t(cell_)];
  uint8_t* const channels[3] = {&red, &green, &blue};
  uint8_t wanted[3];
  for (int c = 0; c < 3; ++c) {
    // Sums are in sixteenths and rounded: cell 20 with carry 7 gives (27 + 8) / 16 = 2 added to
    // the channel.
    wanted[c] = Clamped(*channels[c] + (cell[c] + carry_[c] + 8) / 16);
    carry_[c] = wanted[c];
    *channels[c] = wanted[c];
  }
  const int index = TDitherEngine::DitherPixel(red, green, blue);
  for (int c = 0; c < 3; ++c) {
    const int32_t error = wanted[c] - *channels[c];
    if (error == 0) {
      carry_[c] = 0;
      continue;
    }
    // An error e gives 3e to this cell, 5e to the next through pending, e one further on through
    // partial, and 7e to the next pixel: 16 sixteenths in all.
    cell[c] = pending_[c] + 3 * error;
    pending_[c] = partial_[c] + 5 * error;
    partial_[c] = error;
    carry_[c] = 7 * error;
  }
  cell_ += Step();
  return index;
}

void TFloydSteinbergDitherer::EndRow() {
  for (int c = 0; c < 3; ++c) {
    // Flushes the pending sum into the cell past the row's end and clears the running sums, so no
    // error carries into the next row's first pixel.
    cells_[3 * size_t(cell_) + c] = pending_[c];
    carry_[c] = partial_[c] = pending_[c] = 0;
  }
  TDitherEngine::EndRow();
  cell_ = Step() > 0 ? 0 : RowWidth() + 1;
}

std::unique_ptr<TDitherEngine> CreateDitherEngine(TDitherMode mode, int rowWidth,
                                                  TColorLookup& matcher) {
  switch (mode) {
    case TDitherMode::Nearest:
      return std::make_unique<TDitherEngine>(rowWidth, matcher);
    case TDitherMode::FloydSteinberg:
      return std::make_unique<TFloydSteinbergDitherer>(rowWidth, matcher);
  }
  return nullptr;
}

}  // namespace quillon
