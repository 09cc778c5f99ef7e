/*
 * Turns a bitmap into an 8-bit palette image. First a palette is chosen for the reduction mode: a
 * fixed table, or one built by median cut and k-means from a histogram of the image's colours.
 * Then a lookup matching that palette is created, and a dither engine walks each row, writing one
 * index per pixel. An empty bitmap comes back when the mode is unknown, the lookup has no colours,
 * or no dither engine is made.
 */
#include "gif/color_reduction.h"

#include <algorithm>
#include <memory>

#include "gif/color_lookup.h"
#include "gif/dib.h"
#include "gif/dithering.h"
#include "gif/median_cut.h"
#include "shared/halftone_palette.h"

namespace quillon {

namespace {

constexpr int kKMeansRounds = 4;

// Every colour of a 24-bit bitmap, weighted by its pixels.
std::vector<TWeightedColor> ImageColors(const TBitmap& image) {
  // Pixels are blue, green, red bytes, packed into the layout TColorHistogram::Add expects, each
  // with weight 1.
  TColorHistogram histogram;
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* pixel = image.Row(y);
    for (int x = 0; x < image.Width(); ++x, pixel += 3)
      histogram.Add(uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16, 1);
  }
  return histogram.Colors();
}

}  // namespace

std::vector<TRgb> QuantizePalette(std::span<const TWeightedColor> colors, int colorCount,
                                  bool withSystemColors) {
  // Quantize keeps k-means on the cut's cells: on the exact colours all its entries come into use
  // in more frames, which then have no spare index for transparency (on the benchmark's desktop
  // frames 6.5 % more bytes for 0.35 dB). Beside the system colours, some of which go unused,
  // the exact colours give 0.3 dB for the same bytes.
  if (!withSystemColors)
    return MedianCutPalette(colors, colorCount, {}, kKMeansRounds, TKMeansOn::CutCells);
  const auto& system = SystemColors();
  // The built colours sit between the first ten system colours and the rest of them. Building sees
  // the system colours, so it can leave room for them.
  std::vector<TRgb> palette(system.begin(), system.begin() + 10);
  const std::vector<TRgb> built =
      MedianCutPalette(colors, 236, system, kKMeansRounds, TKMeansOn::ExactColors);
  palette.insert(palette.end(), built.begin(), built.end());
  palette.insert(palette.end(), system.begin() + 10, system.end());
  return palette;
}

std::unique_ptr<TColorLookup> CreateReductionLookup(TReductionMode mode,
                                                    const std::vector<TRgb>& palette) {
  switch (mode) {
    case TReductionMode::Monochrome:
      return std::make_unique<TMonochromeLookup>();
    case TReductionMode::GrayScale:
      return std::make_unique<TGrayScaleLookup>();
    case TReductionMode::Netscape:
      return std::make_unique<TNetscapeColorLookup>();
    default:
      return std::make_unique<TFastColorLookup>(palette);
  }
}

std::vector<TRgb> ReductionPalette(TReductionMode mode, const TBitmap& image, int reductionBits) {
  switch (mode) {
    case TReductionMode::None:
      return {};
    case TReductionMode::Windows20:
      return {SystemColors().begin(), SystemColors().end()};
    case TReductionMode::Windows256:
      return {HalftonePalette().begin(), HalftonePalette().end()};
    case TReductionMode::WindowsGray:
      return {{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}};
    case TReductionMode::Monochrome:
      return {{0, 0, 0}, {255, 255, 255}};
    case TReductionMode::GrayScale: {
      std::vector<TRgb> grays(256);
      for (int i = 0; i < 256; ++i) grays[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
      return grays;
    }
    case TReductionMode::Netscape: {
      std::vector<TRgb> cube;
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b)
            cube.push_back({uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b)});
      return cube;
    }
    case TReductionMode::Quantize:
      // The bits are clamped to 1..8, giving 2..256 colours; 5 bits gives 32.
      return QuantizePalette(ImageColors(image), 1 << std::clamp(reductionBits, 1, 8), false);
    case TReductionMode::QuantizeWindows:
      return QuantizePalette(ImageColors(image), 256, true);
  }
  return {};
}

TBitmap ReduceToPalette(const TBitmap& source, TReductionMode mode, TDitherMode dither,
                        int reductionBits) {
  TBitmap result;
  // Without reduction, the pixels pass through as 24-bit and no palette is made.
  if (mode == TReductionMode::None) {
    result = source;
    result.SetPixelFormat(TPixelFormat::Pf24);
    return result;
  }
  // Returns an empty result for enum values past the last known mode.
  if (uint8_t(mode) > uint8_t(TReductionMode::QuantizeWindows)) return result;

  const TDIBReader reader(source, TPixelFormat::Pf24);
  const std::vector<TRgb> palette = ReductionPalette(mode, reader.Bitmap(), reductionBits);
  // The Monochrome, GrayScale and Netscape lookups compute indices directly. Their indices match
  // the order of the palettes built above. Other modes search `palette`.
  const auto matcher = CreateReductionLookup(mode, palette);
  // An empty palette gives a lookup with no colours, so nothing can be mapped.
  if (matcher->ColorCount() == 0) return result;
  const auto engine = CreateDitherEngine(dither, reader.Width(), *matcher);
  if (!engine) return result;

  TDIBWriter writer(result, palette, reader.Height(), reader.Width(), TPixelFormat::Pf8);
  for (int y = 0; y < reader.Height(); ++y) {
    const uint8_t* in = reader.Row(y);
    uint8_t* out = writer.Row(y);
    // The engine chooses the order of columns. A row ends when its column falls outside
    // 0..RowWidth-1, and EndRow moves the engine to the next row.
    for (int x = engine->CurrentColumn(); x >= 0 && x < engine->RowWidth();
         x = engine->CurrentColumn()) {
      uint8_t blue = in[3 * x], green = in[3 * x + 1], red = in[3 * x + 2];
      out[x] = uint8_t(engine->DitherPixel(red, green, blue));
    }
    engine->EndRow();
  }
  // Commit completes the 8-bit bitmap in `result` with `palette`.
  writer.Commit();
  return result;
}

}  // namespace quillon
