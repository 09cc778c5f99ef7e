/*
 * Colour-to-index matchers. One searches any palette with a per-cell cache. The others compute the
 * index directly for fixed palettes: a 216-colour cube, 256 greys and black/white. Each one
 * returns the index and writes the colour it stands for.
 */
#include "gif/color_lookup.h"

#include <algorithm>
#include <cstdlib>

namespace quillon {

TFastColorLookup::TFastColorLookup(std::span<const TRgb> palette)
    : TColorLookup(int(std::min<size_t>(palette.size(), 256))) {
  std::copy_n(palette.begin(), ColorCount(), entries_.begin());
  nearestCache_.fill(-1);
  for (int i = 0; i < ColorCount(); ++i) {
    int16_t& cell = nearestCache_[CellOf(entries_[i].R, entries_[i].G, entries_[i].B)];
    // The first palette entry to land in a cell claims it. An exact palette colour therefore maps
    // to its own index unless an earlier entry shares its cell.
    if (cell < 0) cell = int16_t(i);
  }
}

int TFastColorLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, TRgb& matched) {
  int16_t& cell = nearestCache_[CellOf(red, green, blue)];
  if (cell < 0) {
    int best = 0;
    // Starts above 765, the largest possible sum of three channel differences, so the first entry
    // always wins the first comparison.
    int bestDistance = 196608;
    for (int i = 0; i < ColorCount(); ++i) {
      const int d = std::abs(red - entries_[i].R) + std::abs(green - entries_[i].G) +
                    std::abs(blue - entries_[i].B);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    cell = int16_t(best);
  }
  // The cached answer is the nearest entry for the first colour that reached the cell. Other
  // colours in that cell reuse it.
  matched = entries_[cell];
  return cell;
}

int TNetscapeColorLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, TRgb& matched) {
  // Levels run 0..5. 25 maps to 28 / 51 = 0, 48 maps to 51 / 51 = 1, and 255 maps to 5. The index
  // 36r + 6g + b matches the cube order of ReductionPalette.
  const int r = (red + 3) / 51;
  const int g = (green + 3) / 51;
  const int b = (blue + 3) / 51;
  matched = {uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b)};
  return 36 * r + 6 * g + b;
}

int TGrayScaleLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, TRgb& matched) {
  // The weights sum to 256, so the shift keeps the range: white gives (256 x 255) >> 8 = 255.
  const auto gray = uint8_t((77 * red + 150 * green + 29 * blue) >> 8);
  matched = {gray, gray, gray};
  return gray;
}

int TMonochromeLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, TRgb& matched) {
  // 32512 is 127 x 256, so a colour is white when its weighted luminance exceeds 127. Mid grey 128
  // gives 32768, which is white.
  const bool white = 77 * red + 150 * green + 29 * blue > 32512;
  matched = white ? TRgb{255, 255, 255} : TRgb{0, 0, 0};
  return white ? 1 : 0;
}

}  // namespace quillon
