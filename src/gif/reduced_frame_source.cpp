#include "gif/reduced_frame_source.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "gif/color_histogram.h"
#include "gif/color_reduction.h"
#include "gif/frame_change.h"
#include "gif/gif_exception.h"
#include "gif/median_cut.h"
#include "shared/halftone_palette.h"

namespace quillon {

namespace {

// What each appearance of a colour adds to its weight, in hundredths of a second: a colour that
// only moves across the screen is still seen.
constexpr int64_t kAppearanceWeight = 10;
constexpr size_t kCacheSize = 1 << 16;

uint32_t PixelAt(const uint8_t* row, size_t x) {
  uint32_t pixel;
  std::memcpy(&pixel, row + 4 * x, 4);
  return pixel & 0xFFFFFF;
}

// The pixels of two rows of `width` pixels from the first to past the last that differ, by their
// bytes (the unused one too: the span may take in a pixel whose colour is the same, which the
// caller skips); first == end when none does.
std::pair<size_t, size_t> DifferingPixels(const uint8_t* before, const uint8_t* after,
                                          size_t width) {
  const auto [first, end] = DifferingBytes(before, after, 4 * width);
  return {first / 4, (end + 3) / 4};
}

// Adds runs of one colour at once.
class TRunAdder {
 public:
  explicit TRunAdder(TColorHistogram& histogram) : histogram_(histogram) {}
  ~TRunAdder() { Flush(); }
  void Add(uint32_t color, int64_t weight) {
    if (color != color_) {
      Flush();
      color_ = color;
    }
    weight_ += weight;
  }
  void Flush() {
    if (weight_ != 0) histogram_.Add(color_, weight_);
    weight_ = 0;
  }

 private:
  TColorHistogram& histogram_;
  uint32_t color_ = 0;
  int64_t weight_ = 0;
};

// The distinct colours of one frame while there are at most 256 of them.
class TFrameColors {
 public:
  void Add(uint32_t color) {
    if (many_ || color == last_) return;
    last_ = color;
    if (seen_.insert(color).second && seen_.size() > 256) {
      many_ = true;
      seen_.clear();
    }
  }
  // Sorted; empty once there were more than 256.
  std::vector<TRgb> Colors() const {
    std::vector<uint32_t> sorted(seen_.begin(), seen_.end());
    std::sort(sorted.begin(), sorted.end());
    std::vector<TRgb> colors;
    for (const uint32_t c : sorted)
      colors.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    return colors;
  }

 private:
  std::unordered_set<uint32_t> seen_;
  uint32_t last_ = 0xFFFFFFFF;
  bool many_ = false;
};

// Every colour of the recording, weighted by how long it shows and how often a pixel takes it;
// with `frameColors`, also each frame's colours while it has at most 256. A pixel's colour counts
// once it leaves the pixel or the recording ends, all its time and its appearance at once.
TColorHistogram WeightedColors(TFrameSource& colors, const std::function<void(int)>& progress,
                               std::vector<std::vector<TRgb>>* frameColors = nullptr) {
  TColorHistogram histogram;
  const size_t width = size_t(colors.Width()), count = width * size_t(colors.Height());
  std::vector<uint8_t> previous;
  std::span<const uint8_t> current;
  std::vector<uint32_t> since(count, 0);  // when each pixel took its colour
  int64_t now = 0;
  uint16_t delay = 0;
  size_t read = 0;
  const size_t frames = std::max<size_t>(colors.FrameCount(), 1);
  colors.Rewind();
  {
    TRunAdder adder(histogram);
    while (colors.NextView(current, delay)) {
      if (current.size() != count * 4) throw GIFException(TGifErrorKind::InvalidGifData, int(read));
      if (frameColors) {
        TFrameColors frame;
        for (size_t i = 0; i < count; ++i) frame.Add(PixelAt(current.data(), i));
        frameColors->push_back(frame.Colors());
      }
      if (previous.empty()) {
        previous.assign(current.begin(), current.end());
      } else {
        for (size_t at = 0; at < count; at += width) {
          uint8_t* before = previous.data() + 4 * at;
          const uint8_t* after = current.data() + 4 * at;
          const auto [first, end] = DifferingPixels(before, after, width);
          if (first == end) continue;
          for (size_t x = first; x < end; ++x) {
            const uint32_t old = PixelAt(before, x), fresh = PixelAt(after, x);
            if (old == fresh) continue;
            adder.Add(old, now - since[at + x] + kAppearanceWeight);
            since[at + x] = uint32_t(now);
          }
          std::memcpy(before + 4 * first, after + 4 * first, 4 * (end - first));
        }
      }
      now = std::min<int64_t>(now + delay, UINT32_MAX);
      if (progress) progress(int(std::min(++read, frames) * 100 / frames));
    }
    for (size_t i = 0; i < count && !previous.empty(); ++i)
      adder.Add(PixelAt(previous.data(), i), now - since[i] + kAppearanceWeight);
  }
  return histogram;
}

std::vector<TRgb> BuiltPalette(TFrameSource& colors, TReductionMode mode,
                               const std::function<void(int)>& progress,
                               std::vector<std::vector<TRgb>>* frameColors = nullptr) {
  const std::vector<TWeightedColor> weighted =
      WeightedColors(colors, progress, frameColors).Colors();
  return QuantizePalette(weighted, 256, mode == TReductionMode::QuantizeWindows);
}

}  // namespace

TReducedFrameSource::TReducedFrameSource(TFrameSource& colors, TReductionMode mode,
                                         const std::function<void(int)>& progress, bool keepColors)
    : colors_(colors), cache_(kCacheSize), keepColors_(keepColors) {
  if (colors.BytesPerPixel() != 4) throw GIFException(TGifErrorKind::InvalidGifData);
  switch (mode) {
    case TReductionMode::None: {
      entries_ = BuiltPalette(colors, mode, progress, &frameEntries_);
      // Frames the recording's palette shows exactly keep it.
      std::unordered_set<uint32_t> held;
      for (const TRgb& c : entries_) held.insert(uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B);
      for (std::vector<TRgb>& frame : frameEntries_)
        if (std::all_of(frame.begin(), frame.end(), [&](const TRgb& c) {
              return held.count(uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B) > 0;
            }))
          frame.clear();
      break;
    }
    case TReductionMode::Quantize:
    case TReductionMode::QuantizeWindows:
      entries_ = BuiltPalette(colors, mode, progress);
      break;
    case TReductionMode::Windows20:
    case TReductionMode::WindowsGray:
      entries_ = ReductionPalette(mode, {}, 8);
      break;
    case TReductionMode::Monochrome:
    case TReductionMode::GrayScale:
    case TReductionMode::Netscape:
      entries_ = ReductionPalette(mode, {}, 8);
      lookup_ = CreateReductionLookup(mode, entries_);
      break;
    default:
      entries_.assign(HalftonePalette().begin(), HalftonePalette().end());
      break;
  }
  // A recording of one colour everywhere still needs an entry.
  if (entries_.empty()) entries_.push_back({0, 0, 0});
  Rewind();
}

std::span<const TRgb> TReducedFrameSource::FramePalette() const {
  return framePalette_;
}

std::span<const uint8_t> TReducedFrameSource::FrameColors() const {
  return keepColors_ ? std::span<const uint8_t>(previousColors_) : std::span<const uint8_t>();
}

void TReducedFrameSource::UseTable(size_t frame) {
  const std::vector<TRgb>* table = frame < frameEntries_.size() && !frameEntries_[frame].empty()
                                       ? &frameEntries_[frame]
                                       : &entries_;
  framePalette_ = table != &entries_ ? std::span<const TRgb>(*table) : std::span<const TRgb>();
  if (table == table_) return;
  table_ = table;
  std::fill(cache_.begin(), cache_.end(), TCached{});
  if (!lookup_) nearest_ = std::make_unique<TNearestEntry>(*table_);
  // Indices into another table say nothing: every pixel is mapped again.
  first_ = true;
}

TReducedFrameSource::~TReducedFrameSource() = default;

void TReducedFrameSource::Rewind() {
  colors_.Rewind();
  next_ = 0;
  table_ = nullptr;
  first_ = true;
}

uint8_t TReducedFrameSource::Map(uint32_t color) {
  TCached& cached = cache_[((color * 0x9E3779B1u) >> 16) & (kCacheSize - 1)];
  if (cached.Key == color + 1) return cached.Index;
  const TRgb rgb{uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)};
  TRgb matched;
  const int index = lookup_ ? lookup_->MapColor(rgb.R, rgb.G, rgb.B, matched) : nearest_->Find(rgb);
  cached = {color + 1, uint8_t(index)};
  return cached.Index;
}

bool TReducedFrameSource::Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) {
  std::span<const uint8_t> view;
  if (!NextView(view, delayCs)) return false;
  pixels.assign(view.begin(), view.end());
  return true;
}

bool TReducedFrameSource::NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) {
  std::span<const uint8_t> frame;
  if (!colors_.NextView(frame, delayCs)) return false;
  const int index = int(next_);
  UseTable(next_++);
  const size_t width = size_t(Width()), count = width * size_t(Height());
  if (frame.size() != count * 4) throw GIFException(TGifErrorKind::InvalidGifData, index);
  if (first_) {
    indices_.resize(count);
    for (size_t i = 0; i < count; ++i) indices_[i] = Map(PixelAt(frame.data(), i));
    previousColors_.assign(frame.begin(), frame.end());
  } else {
    for (size_t at = 0; at < count; at += width) {
      uint8_t* before = previousColors_.data() + 4 * at;
      const uint8_t* after = frame.data() + 4 * at;
      const auto [first, end] = DifferingPixels(before, after, width);
      if (first == end) continue;
      for (size_t x = first; x < end; ++x) {
        const uint32_t fresh = PixelAt(after, x);
        if (fresh != PixelAt(before, x)) indices_[at + x] = Map(fresh);
      }
      std::memcpy(before + 4 * first, after + 4 * first, 4 * (end - first));
    }
  }
  first_ = false;
  pixels = indices_;
  return true;
}

}  // namespace quillon
