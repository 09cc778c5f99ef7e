#include "gif/scaled_frame_source.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "gif/gif_exception.h"

namespace quillon {

TScaledFrameSource::TScaledFrameSource(TFrameSource& source, int width, int height)
    : source_(source), width_(width), height_(height) {
  if (width < 1 || height < 1 || width > source.Width() || height > source.Height())
    throw GIFException(TGifErrorKind::InvalidGifData);
  columns_ = Shares(source.Width(), width, columnStarts_);
  rows_ = Shares(source.Height(), height, rowStarts_);
}

std::vector<TScaledFrameSource::TShare> TScaledFrameSource::Shares(int from, int to,
                                                                   std::vector<int>& starts) {
  std::vector<TShare> shares;
  starts.clear();
  const double ratio = double(from) / to;
  for (int i = 0; i < to; ++i) {
    starts.push_back(int(shares.size()));
    const double low = i * ratio, high = (i + 1) * ratio;
    const int last = std::min(from, int(std::ceil(high - 1e-9)));
    for (int s = int(low); s < last; ++s) {
      const double covered = std::min(high, s + 1.0) - std::max(low, double(s));
      if (covered > 1e-9) shares.push_back({s, float(covered / ratio)});
    }
  }
  starts.push_back(int(shares.size()));
  return shares;
}

namespace {

// The colour of pixel x of a row: 4 bytes blue, green, red, unused, or an index into `palette`.
inline void PixelColor(const uint8_t* row, int x, int bytes, std::span<const TRgb> palette,
                       uint32_t (&bgr)[3]) {
  if (bytes == 4) {
    const uint8_t* p = row + size_t(x) * 4;
    bgr[0] = p[0], bgr[1] = p[1], bgr[2] = p[2];
  } else {
    const uint8_t index = row[x];
    const TRgb color = index < palette.size() ? palette[index] : TRgb{};
    bgr[0] = color.B, bgr[1] = color.G, bgr[2] = color.R;
  }
}

}  // namespace

void TScaledFrameSource::AverageWholeBoxes(std::vector<uint8_t>& pixels) const {
  const int bytes = source_.BytesPerPixel();
  // Each index's colour, blue, green, red, looked up once.
  std::array<std::array<uint32_t, 3>, 256> colors{};
  const std::span<const TRgb> palette = source_.Palette();
  for (size_t i = 0; i < palette.size() && i < colors.size(); ++i)
    colors[i] = {palette[i].B, palette[i].G, palette[i].R};
  const size_t sourceRow = size_t(source_.Width()) * size_t(bytes);
  const int across = source_.Width() / width_, down = source_.Height() / height_;
  const uint32_t count = uint32_t(across * down);
  std::vector<uint32_t> sums(size_t(width_) * 3);
  for (int y = 0; y < height_; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int dy = 0; dy < down; ++dy) {
      const uint8_t* row = input_.data() + size_t(y * down + dy) * sourceRow;
      uint32_t* sum = sums.data();
      for (int x = 0; x < width_; ++x, sum += 3) {
        for (int dx = 0; dx < across; ++dx) {
          if (bytes == 4) {
            sum[0] += row[0], sum[1] += row[1], sum[2] += row[2];
            row += 4;
          } else {
            const std::array<uint32_t, 3>& color = colors[*row++];
            sum[0] += color[0], sum[1] += color[1], sum[2] += color[2];
          }
        }
      }
    }
    uint8_t* out = pixels.data() + size_t(y) * size_t(width_) * 4;
    for (size_t i = 0, x = 0; x < size_t(width_); ++x)
      for (size_t c = 0; c < 3; ++c, ++i) out[x * 4 + c] = uint8_t((sums[i] + count / 2) / count);
  }
}

bool TScaledFrameSource::Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) {
  if (!source_.Next(input_, delayCs)) return false;
  const int sourceWidth = source_.Width(), sourceHeight = source_.Height();
  const int bytes = source_.BytesPerPixel();
  if (input_.size() != size_t(sourceWidth) * size_t(sourceHeight) * size_t(bytes))
    throw GIFException(TGifErrorKind::InvalidGifData);
  // Whole boxes of pixels (half, a quarter) take the short way, in whole numbers.
  if (sourceWidth % width_ == 0 && sourceHeight % height_ == 0) {
    pixels.assign(size_t(width_) * size_t(height_) * 4, 0);
    AverageWholeBoxes(pixels);
    return true;
  }
  const std::span<const TRgb> palette = source_.Palette();
  narrowed_.assign(size_t(width_) * 3 * size_t(sourceHeight), 0.0f);
  for (int y = 0; y < sourceHeight; ++y) {
    const uint8_t* row = input_.data() + size_t(y) * size_t(sourceWidth) * size_t(bytes);
    float* out = narrowed_.data() + size_t(y) * size_t(width_) * 3;
    for (int x = 0; x < width_; ++x, out += 3) {
      for (int k = columnStarts_[size_t(x)]; k < columnStarts_[size_t(x) + 1]; ++k) {
        const TShare& share = columns_[size_t(k)];
        uint32_t bgr[3];
        PixelColor(row, share.Source, bytes, palette, bgr);
        for (size_t c = 0; c < 3; ++c) out[c] += share.Weight * float(bgr[c]);
      }
    }
  }
  pixels.assign(size_t(width_) * size_t(height_) * 4, 0);
  std::vector<float> sum(size_t(width_) * 3);
  for (int y = 0; y < height_; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (int k = rowStarts_[size_t(y)]; k < rowStarts_[size_t(y) + 1]; ++k) {
      const TShare& share = rows_[size_t(k)];
      const float* in = narrowed_.data() + size_t(share.Source) * size_t(width_) * 3;
      for (size_t i = 0; i < sum.size(); ++i) sum[i] += share.Weight * in[i];
    }
    uint8_t* out = pixels.data() + size_t(y) * size_t(width_) * 4;
    for (int x = 0; x < width_; ++x)
      for (int c = 0; c < 3; ++c)
        out[x * 4 + c] = uint8_t(std::clamp(std::lround(sum[size_t(x) * 3 + size_t(c)]), 0L, 255L));
  }
  return true;
}

}  // namespace quillon
