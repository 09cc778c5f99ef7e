#include "gif/scaled_frame_source.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "gif/gif_exception.h"

namespace quillon {

TScaledFrameSource::TScaledFrameSource(TFrameSource& source, int width, int height)
    : source_(source), width_(width), height_(height) {
  if (width < 1 || height < 1 || width > source.Width() || height > source.Height())
    throw GIFException(gif_messages::kInvalidGifData);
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

bool TScaledFrameSource::Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) {
  if (!source_.Next(input_, delayCs)) return false;
  const int sourceWidth = source_.Width(), sourceHeight = source_.Height();
  const int bytes = source_.BytesPerPixel();
  if (input_.size() != size_t(sourceWidth) * size_t(sourceHeight) * size_t(bytes))
    throw GIFException(gif_messages::kInvalidGifData);
  const std::span<const TGIFRgb> palette = source_.Palette();
  narrowed_.assign(size_t(width_) * 3 * size_t(sourceHeight), 0.0f);
  for (int y = 0; y < sourceHeight; ++y) {
    const uint8_t* row = input_.data() + size_t(y) * size_t(sourceWidth) * size_t(bytes);
    float* out = narrowed_.data() + size_t(y) * size_t(width_) * 3;
    for (int x = 0; x < width_; ++x, out += 3) {
      for (int k = columnStarts_[size_t(x)]; k < columnStarts_[size_t(x) + 1]; ++k) {
        const TShare& share = columns_[size_t(k)];
        float blue, green, red;
        if (bytes == 4) {
          const uint8_t* p = row + size_t(share.Source) * 4;
          blue = p[0], green = p[1], red = p[2];
        } else {
          const uint8_t index = row[share.Source];
          const TGIFRgb color = index < palette.size() ? palette[index] : TGIFRgb{};
          blue = color.Blue, green = color.Green, red = color.Red;
        }
        out[0] += share.Weight * blue;
        out[1] += share.Weight * green;
        out[2] += share.Weight * red;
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
