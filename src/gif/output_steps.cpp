/*
 * Turns a save's output steps into a chain of frame sources, and parses and describes sizes for
 * the user. The constructor stacks each source on the one made before it: the frame-rate step,
 * then scaling, then, for four-byte pixels, a read-ahead feeding the palette reduction, and always
 * a final read-ahead. last_ ends at the outermost source, which Frames() hands to the save.
 */
#include "gif/output_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gif/frame_rate_source.h"
#include "gif/frames_ahead.h"
#include "gif/reduced_frame_source.h"
#include "gif/scaled_frame_source.h"

namespace quillon {

int64_t ParseByteSize(const std::string& text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // Past 12 digits the text is refused, so stoll cannot overflow and even the M shift fits:
  // 999999999999 << 20 is about 1.05e18, below the int64 limit.
  if (digits == 0 || digits > 12) return 0;
  const int64_t value = std::stoll(text.substr(0, digits));
  const std::string unit = text.substr(digits);
  if (unit.empty()) return value;
  if (unit == "K" || unit == "k" || unit == "KB") return value << 10;
  if (unit == "M" || unit == "m" || unit == "MB") return value << 20;
  // Any other suffix gives 0, as in "5G" or "10 M" with a space.
  return 0;
}

TPictureSize ScaledSize(int width, int height, const TOutputSteps& steps) {
  // Width overrides Scale; the clamp keeps the share at 1 or below, so the picture never grows:
  // 1000x600 with Width 750 gives share 0.75 and 750x450.
  double share = steps.Width > 0 ? double(steps.Width) / width : steps.Scale;
  share = std::clamp(share, 0.0, 1.0);
  return {std::clamp(int(std::lround(width * share)), 1, width),
          std::clamp(int(std::lround(height * share)), 1, height)};
}

std::string DescribeSteps(const TOutputSteps& steps, int width, int height) {
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (steps.Fps > 0) add(std::to_string(steps.Fps) + " fps");
  const TPictureSize size = ScaledSize(width, height, steps);
  if (size.Width != width || size.Height != height)
    add(std::to_string(int(std::lround(100.0 * size.Width / width))) + " % scale (" +
        std::to_string(size.Width) + "x" + std::to_string(size.Height) + ")");
  if (steps.Lossy > 0) add("lossy " + std::to_string(steps.Lossy));
  return text;
}

std::string DescribeSize(uint64_t bytes) {
  char text[32];
  if (bytes >= 1024 * 1024)
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1024 * 1024));
  else if (bytes >= 1024)
    std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>(bytes / 1024));
  else
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  return text;
}

TOutputFrames::TOutputFrames(TFrameSource& frames, TReductionMode mode, const TOutputSteps& steps,
                             const std::function<void(int percent)>& progress)
    : last_(&frames) {
  if (steps.Fps > 0) {
    rate_ = std::make_unique<TFrameRateSource>(*last_, steps.Fps);
    last_ = rate_.get();
  }
  const TPictureSize size = ScaledSize(frames.Width(), frames.Height(), steps);
  if (size.Width != frames.Width() || size.Height != frames.Height()) {
    scaled_ = std::make_unique<TScaledFrameSource>(*last_, size.Width, size.Height);
    last_ = scaled_.get();
  }
  // Only four-byte pixels are reduced to a palette; one-byte frames skip colorsAhead_ and
  // reduced_.
  if (last_->BytesPerPixel() == 4) {
    colorsAhead_ = std::make_unique<TFramesAhead>(*last_);
    // Lossy LZW counts its error against the colours the frames were captured in.
    reduced_ =
        std::make_unique<TReducedFrameSource>(*colorsAhead_, mode, progress, steps.Lossy > 0);
    last_ = reduced_.get();
  }
  ahead_ = std::make_unique<TFramesAhead>(*last_);
  last_ = ahead_.get();
}

// Defined here, where the included source types are complete, so the unique_ptr members can delete
// them.
TOutputFrames::~TOutputFrames() = default;

}  // namespace quillon
