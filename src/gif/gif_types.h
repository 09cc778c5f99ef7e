#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shared/rgb.h"

namespace quillon {

class TGIFImage;

// A colour value inside the codec: red in bits 0-7, green in 8-15, blue in 16-23.
using TGIFColor = uint32_t;

inline constexpr TGIFColor MakeGIFColor(uint8_t red, uint8_t green, uint8_t blue) {
  return TGIFColor(red) | (TGIFColor(green) << 8) | (TGIFColor(blue) << 16);
}

inline constexpr TGIFColor GIFColorOf(const TRgb& rgb) {
  return MakeGIFColor(rgb.R, rgb.G, rgb.B);
}
inline constexpr TRgb RgbOfGIFColor(TGIFColor color) {
  return {uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16)};
}
// Colour tables are written as they are held: three bytes an entry.
static_assert(sizeof(TRgb) == 3);

// Colour reduction applied when a bitmap that is not 1, 4 or 8 bits per pixel becomes a frame.
enum class TReductionMode : uint8_t {
  None = 0,
  Windows20 = 1,
  Windows256 = 2,
  WindowsGray = 3,
  Monochrome = 4,
  GrayScale = 5,
  Netscape = 6,
  Quantize = 7,
  QuantizeWindows = 8,
};

enum class TDitherMode : uint8_t {
  Nearest = 0,
  FloydSteinberg = 1,
};

// A set of optimisation steps held in one byte.
using TOptimizationFlags = uint8_t;
inline constexpr TOptimizationFlags ooCrop = 1;
inline constexpr TOptimizationFlags ooMerge = 2;
inline constexpr TOptimizationFlags ooCleanup = 4;
inline constexpr TOptimizationFlags ooColorMap = 8;

// Stages of a long operation's progress reports.
enum class TProgressStage : uint8_t { Start = 0, Running = 1, End = 2 };

// Progress message texts.
namespace gif_progress {
inline constexpr const char* kConverting = "Converting...";
inline constexpr const char* kSaving = "Saving...";
}  // namespace gif_progress

// (sender, stage, percent 0..100, message)
using TProgressHandler = std::function<void(TGIFImage& sender, TProgressStage stage, int percent,
                                            const std::string& message)>;
// (sender, severity, message); the codec always reports severity 1.
using TWarningHandler =
    std::function<void(TGIFImage& sender, int severity, const std::string& message)>;

// 100 x done / total rounded to the nearest whole percent, halves up; 0 when total is 0.
inline int RoundedPercent(int64_t done, int64_t total) {
  return total <= 0 ? 0 : int((200 * done + total) / (2 * total));
}

}  // namespace quillon
