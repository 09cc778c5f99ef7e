#include "gif/frame_source.h"

#include <array>

#include "shared/halftone_palette.h"

namespace quillon {

std::span<const TGIFRgb> HalftoneEntries() {
  static const std::array<TGIFRgb, 256> entries = [] {
    std::array<TGIFRgb, 256> table{};
    for (size_t i = 0; i < table.size(); ++i)
      table[i] = {HalftonePalette()[i].R, HalftonePalette()[i].G, HalftonePalette()[i].B};
    return table;
  }();
  return entries;
}

bool TFrameSource::NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) {
  if (!Next(viewed_, delayCs)) return false;
  pixels = viewed_;
  return true;
}

std::span<const TGIFRgb> TFrameSource::Palette() const {
  return HalftoneEntries();
}

}  // namespace quillon
