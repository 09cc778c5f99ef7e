#pragma once

#include <memory>
#include <span>
#include <vector>

#include "gif/color_histogram.h"
#include "gif/color_lookup.h"
#include "gif/gif_types.h"
#include "shared/bitmap.h"

namespace quillon {

// The palette of the Quantize modes, built by median cut from weighted colours: up to
// `colorCount` of them, or with `withSystemColors` up to 236 between the first and the last ten
// system colours. Colours equal to a system colour need no entry of their own.
std::vector<TRgb> QuantizePalette(std::span<const TWeightedColor> colors, int colorCount,
                                  bool withSystemColors);

// The palette a reduction mode stands for; the Quantize modes build theirs from the colours of
// `image` (24-bit), each weighted by its pixels, Quantize with up to 2^`reductionBits` of them.
// Empty for a mode above QuantizeWindows.
std::vector<TRgb> ReductionPalette(TReductionMode mode, const TBitmap& image, int reductionBits);

// How the mode picks an entry of its palette: by luminance for Monochrome and GrayScale, by
// channel levels for Netscape, else the nearest entry by a 5-5-5 cell's first answer.
std::unique_ptr<TColorLookup> CreateReductionLookup(TReductionMode mode,
                                                    const std::vector<TRgb>& palette);

// An 8-bit copy of `source` whose colour table is the mode's palette, mapped with the dither
// mode; a 24-bit copy for None. `reductionBits` (1..8, clamped) sizes the Quantize palette. A
// mode above QuantizeWindows, an unknown dither mode or a palette without colours give an empty
// bitmap. The source is not changed.
TBitmap ReduceToPalette(const TBitmap& source, TReductionMode mode, TDitherMode dither,
                        int reductionBits);

}  // namespace quillon
