#include "shared/halftone_palette.h"

#include <cmath>

namespace quillon {

const std::array<TRgb, 20>& SystemColors() {
  static const std::array<TRgb, 20> colors = {{
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
  }};
  return colors;
}

static std::array<TRgb, 256> BuildHalftonePalette() {
  std::array<TRgb, 256> palette{};
  const auto& system = SystemColors();
  for (int i = 0; i < 10; ++i) palette[i] = system[i];
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette[10 + 36 * r + 6 * g + b] = {uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b)};
  for (int k = 1; k <= 20; ++k) {
    const auto v = uint8_t(std::lround(255.0 * k / 21.0));
    palette[225 + k] = {v, v, v};
  }
  for (int i = 0; i < 10; ++i) palette[246 + i] = system[10 + i];
  return palette;
}

const std::array<TRgb, 256>& HalftonePalette() {
  static const std::array<TRgb, 256> palette = BuildHalftonePalette();
  return palette;
}

uint8_t NearestHalftoneIndex(TRgb color) {
  const auto& palette = HalftonePalette();
  int best = 0;
  int bestDistance = ColorDistance(palette[0], color);
  for (int i = 1; i < 256 && bestDistance > 0; ++i) {
    const int d = ColorDistance(palette[i], color);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return uint8_t(best);
}

void MapRowToHalftone(const uint8_t* bgrx, uint8_t* indices, size_t count) {
  for (size_t i = 0; i < count; ++i, bgrx += 4)
    indices[i] = NearestHalftoneIndex({bgrx[2], bgrx[1], bgrx[0]});
}

}  // namespace quillon
