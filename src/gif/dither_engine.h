#pragma once

#include <cstdint>

#include "gif/color_lookup.h"

namespace quillon {

// Walks the pixels of a row and maps each through the matcher. Rows alternate direction: the
// first runs left to right, the next right to left, and so on. On its own it is the plain
// nearest-colour mapping; the error-diffusion engines build on it.
class TDitherEngine {
 public:
  TDitherEngine(int rowWidth, TColorLookup& matcher) : matcher_(matcher), rowWidth_(rowWidth) {}
  virtual ~TDitherEngine() = default;
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  // The index for the pixel at CurrentColumn; the colour becomes the matched palette colour and
  // the column moves one step on.
  virtual int DitherPixel(uint8_t& red, uint8_t& green, uint8_t& blue);
  // Turns round for the next row.
  virtual void EndRow();

  int Step() const { return step_; }
  int CurrentColumn() const { return currentColumn_; }
  int RowWidth() const { return rowWidth_; }

 private:
  TColorLookup& matcher_;
  int rowWidth_;
  int step_ = 1;
  int currentColumn_ = 0;
};

}  // namespace quillon
