#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gif/dither_engine.h"
#include "gif/gif_types.h"

namespace quillon {

// The engine for a dither mode: the plain walker for Nearest, an error-diffusion engine for the
// others; none for a mode above Burkes.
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

// One weight of a diffusion kernel: `weight` of the error goes `dx` pixels further along the
// scan and `dy` rows down.
struct TKernelWeight {
  int Dx;
  int Dy;
  int Weight;
};

// An engine that spreads each error over a fixed kernel, keeping one error row per image row the
// kernel reaches, with margins for the kernel's overhang at both ends.
class TKernelDitherer : public TDitherEngine {
 public:
  int DitherPixel(uint8_t& red, uint8_t& green, uint8_t& blue) override;
  void EndRow() override;

 protected:
  TKernelDitherer(int rowWidth, TColorLookup& matcher, std::span<const TKernelWeight> kernel,
                  int divisor);

 private:
  std::span<const TKernelWeight> kernel_;
  int divisor_;
  int margin_;
  std::vector<std::vector<int32_t>> rows_;  // current row first; 3 channels a cell
};

// The kernels two pixels either side and two rows down.
class T5by3Ditherer : public TKernelDitherer {
 protected:
  using TKernelDitherer::TKernelDitherer;
};

class TStuckiDitherer : public T5by3Ditherer {
 public:
  TStuckiDitherer(int rowWidth, TColorLookup& matcher);
};

class TSierraDitherer : public T5by3Ditherer {
 public:
  TSierraDitherer(int rowWidth, TColorLookup& matcher);
};

class TJaJuNiDitherer : public T5by3Ditherer {
 public:
  TJaJuNiDitherer(int rowWidth, TColorLookup& matcher);
};

class TSteveArcheDitherer : public TKernelDitherer {
 public:
  TSteveArcheDitherer(int rowWidth, TColorLookup& matcher);
};

class TBurkesDitherer : public TKernelDitherer {
 public:
  TBurkesDitherer(int rowWidth, TColorLookup& matcher);
};

}  // namespace quillon
