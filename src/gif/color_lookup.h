#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "shared/rgb.h"

namespace quillon {

// Finds the palette index for a colour.
class TColorLookup {
 public:
  virtual ~TColorLookup() = default;

  // The index (0..255) of the colour and, in `matched`, the palette colour it stands for.
  virtual int MapColor(uint8_t red, uint8_t green, uint8_t blue, TRgb& matched) = 0;
  // How many colours the matcher can answer; 0 means it cannot map anything.
  int ColorCount() const { return colorCount_; }

 protected:
  explicit TColorLookup(int colorCount) : colorCount_(colorCount) {}

 private:
  int colorCount_;
};

// Nearest entry of any palette by the sum of the channel differences. Each 5-5-5 colour cell
// remembers the first answer found in it (or the entry that lies in it), so all colours of a cell
// share one index and the palette is searched once per cell at most.
class TFastColorLookup : public TColorLookup {
 public:
  explicit TFastColorLookup(std::span<const TRgb> palette);
  int MapColor(uint8_t red, uint8_t green, uint8_t blue, TRgb& matched) override;

  static int CellOf(uint8_t red, uint8_t green, uint8_t blue) {
    return (blue >> 3) << 10 | (green >> 3) << 5 | (red >> 3);
  }

 private:
  std::array<TRgb, 256> entries_{};
  std::array<int16_t, 32768> nearestCache_;
};

// The 6 x 6 x 6 cube: each channel to the level (c + 3) / 51.
class TNetscapeColorLookup : public TColorLookup {
 public:
  TNetscapeColorLookup() : TColorLookup(216) {}
  int MapColor(uint8_t red, uint8_t green, uint8_t blue, TRgb& matched) override;
};

// 256 greys by luminance (77 R + 150 G + 29 B) / 256.
class TGrayScaleLookup : public TColorLookup {
 public:
  TGrayScaleLookup() : TColorLookup(256) {}
  int MapColor(uint8_t red, uint8_t green, uint8_t blue, TRgb& matched) override;
};

// Black or white by the same luminance, white above half.
class TMonochromeLookup : public TColorLookup {
 public:
  TMonochromeLookup() : TColorLookup(2) {}
  int MapColor(uint8_t red, uint8_t green, uint8_t blue, TRgb& matched) override;
};

}  // namespace quillon
