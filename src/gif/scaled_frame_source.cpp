/*
 * Shrinks each frame of a wrapped source by area averaging into 4-byte pixels, reusing the
 * previous frame's result wherever the source did not change. The constructor precomputes, per
 * axis, each new pixel's source pixels and weights. Next compares the new source frame row by row
 * with a kept copy, turns each changed span into a range of new columns, and recomputes only new
 * rows drawing on changed source rows. When both source sides are whole multiples of the new ones,
 * integer box sums are used; otherwise a horizontal float pass into narrowed_ feeds a vertical
 * weighted pass. Rewind drops the kept frames so the next frame is computed in full.
 */
#include "gif/scaled_frame_source.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>

#include "gif/frame_change.h"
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
  // New pixel i covers source span [i*ratio, (i+1)*ratio), and each source pixel weighs the part
  // covered divided by ratio, so its weights sum to 1. For 3 to 2 (ratio 1.5): pixel 0 takes
  // source 0 at 0.667 and source 1 at 0.333, pixel 1 takes source 1 at 0.333 and source 2 at
  // 0.667, and starts become 0, 2, 4.
  const double ratio = double(from) / to;
  for (int i = 0; i < to; ++i) {
    starts.push_back(int(shares.size()));
    const double low = i * ratio, high = (i + 1) * ratio;
    // The 1e-9 slack keeps a rounding error just above a whole number from adding a source pixel
    // past the span; slivers below it are skipped as well.
    const int last = std::min(from, int(std::ceil(high - 1e-9)));
    for (int s = int(low); s < last; ++s) {
      const double covered = std::min(high, s + 1.0) - std::max(low, double(s));
      if (covered > 1e-9) shares.push_back({s, float(covered / ratio)});
    }
  }
  starts.push_back(int(shares.size()));
  return shares;
}

void TScaledFrameSource::Rewind() {
  source_.Rewind();
  // With both copies empty, Next treats the next frame as new and averages every column.
  previousInput_.clear();
  previousOutput_.clear();
}

void TScaledFrameSource::AverageWholeBoxes(int y, TColumns columns, uint8_t* out) {
  const int bytes = source_.BytesPerPixel();
  const size_t sourceRow = size_t(source_.Width()) * size_t(bytes);
  const int across = source_.Width() / width_, down = source_.Height() / height_;
  // Adding count / 2 before dividing rounds to nearest: a sum of 10 over a 2x2 box gives (10 + 2)
  // / 4 = 3.
  const uint32_t count = uint32_t(across * down);
  sums_.assign(size_t(width_) * 3, 0u);
  for (int dy = 0; dy < down; ++dy) {
    const uint8_t* row = input_.data() + size_t(y * down + dy) * sourceRow +
                         size_t(columns.First) * size_t(across) * size_t(bytes);
    uint32_t* sum = sums_.data() + size_t(columns.First) * 3;
    for (int x = columns.First; x < columns.End; ++x, sum += 3) {
      for (int dx = 0; dx < across; ++dx) {
        // A 4-byte pixel gives its first three bytes; an indexed one goes through colors_, which
        // Next fills in the same blue, green, red order.
        if (bytes == 4) {
          sum[0] += row[0], sum[1] += row[1], sum[2] += row[2];
          row += 4;
        } else {
          const std::array<uint32_t, 3>& color = colors_[*row++];
          sum[0] += color[0], sum[1] += color[1], sum[2] += color[2];
        }
      }
    }
  }
  for (size_t x = size_t(columns.First); x < size_t(columns.End); ++x)
    for (size_t c = 0; c < 3; ++c) out[x * 4 + c] = uint8_t((sums_[x * 3 + c] + count / 2) / count);
}

void TScaledFrameSource::Narrow(int y, TColumns columns) {
  const int bytes = source_.BytesPerPixel();
  const uint8_t* row = input_.data() + size_t(y) * size_t(source_.Width()) * size_t(bytes);
  float* out = narrowed_.data() + (size_t(y) * size_t(width_) + size_t(columns.First)) * 3;
  // Only these columns are cleared and summed; the rest of narrowed_ keeps earlier frames' values,
  // whose source pixels did not change.
  std::fill_n(out, size_t(columns.End - columns.First) * 3, 0.0f);
  for (int x = columns.First; x < columns.End; ++x, out += 3) {
    for (int k = columnStarts_[size_t(x)]; k < columnStarts_[size_t(x) + 1]; ++k) {
      const TShare& share = columns_[size_t(k)];
      const uint8_t* p = row + size_t(share.Source) * size_t(bytes);
      const std::array<uint32_t, 3> bgr =
          bytes == 4 ? std::array<uint32_t, 3>{p[0], p[1], p[2]} : colors_[*p];
      for (size_t c = 0; c < 3; ++c) out[c] += share.Weight * float(bgr[c]);
    }
  }
}

void TScaledFrameSource::AverageRows(int y, TColumns columns, uint8_t* out) {
  std::vector<float>& sum = rowSums_;
  sum.assign(size_t(width_) * 3, 0.0f);
  const size_t from = size_t(columns.First) * 3, to = size_t(columns.End) * 3;
  for (int k = rowStarts_[size_t(y)]; k < rowStarts_[size_t(y) + 1]; ++k) {
    const TShare& share = rows_[size_t(k)];
    const float* in = narrowed_.data() + size_t(share.Source) * size_t(width_) * 3;
    for (size_t i = from; i < to; ++i) sum[i] += share.Weight * in[i];
  }
  for (int x = columns.First; x < columns.End; ++x)
    for (int c = 0; c < 3; ++c)
      out[x * 4 + c] = uint8_t(std::clamp(std::lround(sum[size_t(x) * 3 + size_t(c)]), 0L, 255L));
}

bool TScaledFrameSource::Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) {
  if (!source_.Next(input_, delayCs)) return false;
  const int sourceWidth = source_.Width(), sourceHeight = source_.Height();
  const int bytes = source_.BytesPerPixel();
  if (input_.size() != size_t(sourceWidth) * size_t(sourceHeight) * size_t(bytes))
    throw GIFException(TGifErrorKind::InvalidGifData);
  const std::span<const TRgb> palette = source_.Palette();
  // Read again each frame, so indices map through the current palette; entries past it keep what
  // they last held.
  for (size_t i = 0; i < palette.size() && i < colors_.size(); ++i)
    colors_[i] = {palette[i].B, palette[i].G, palette[i].R};

  // Per source row, the new columns its change reaches; every column of every row after a
  // rewind.
  const size_t sourceRow = size_t(sourceWidth) * size_t(bytes);
  const bool wholeBoxes = sourceWidth % width_ == 0 && sourceHeight % height_ == 0;
  const size_t outputRow = size_t(width_) * 4;
  // Without kept frames of this size every row counts as wholly changed.
  const bool compared = previousInput_.size() == input_.size() &&
                        previousOutput_.size() == outputRow * size_t(height_);
  changed_.assign(size_t(sourceHeight), compared ? TColumns{} : TColumns{0, width_});
  if (compared) {
    for (size_t y = 0, at = 0; y < size_t(sourceHeight); ++y, at += sourceRow) {
      const auto [first, end] =
          DifferingBytes(input_.data() + at, previousInput_.data() + at, sourceRow);
      if (first == end) continue;
      // Copying only the differing bytes keeps previousInput_ equal to this frame for the next
      // comparison.
      std::memcpy(previousInput_.data() + at + first, input_.data() + at + first, end - first);
      // The source columns changed, then the new ones covering them (a share reaches at most
      // one new column past those its start and end fall in).
      const int from = int(first / size_t(bytes)), to = int((end - 1) / size_t(bytes)) + 1;
      // For 1000 source columns scaled to 300 at 4 bytes with bytes 400 to 404 changed: source
      // columns 100..101 give new columns 30 - 1 = 29 up to ceil(30.3) + 1 = 32, the extra column
      // each side taking in shares that straddle a boundary.
      changed_[y] = {
          std::max(0, int(int64_t(from) * width_ / sourceWidth) - 1),
          std::min(width_, int((int64_t(to) * width_ + sourceWidth - 1) / sourceWidth) + 1)};
    }
  } else {
    previousInput_ = input_;
    previousOutput_.assign(outputRow * size_t(height_), 0);
  }

  if (!wholeBoxes) {
    narrowed_.resize(size_t(width_) * 3 * size_t(sourceHeight));
    for (int y = 0; y < sourceHeight; ++y)
      if (!changed_[size_t(y)].Empty()) Narrow(y, changed_[size_t(y)]);
  }
  pixels.resize(outputRow * size_t(height_));
  const int down = sourceHeight / height_;
  for (int y = 0; y < height_; ++y) {
    TColumns columns;
    // A new row recomputes one span, the union of its source rows' spans; any unchanged columns
    // between come out the same.
    const auto take = [&columns](TColumns more) {
      if (more.Empty()) return;
      columns = columns.Empty() ? more
                                : TColumns{std::min(columns.First, more.First),
                                           std::max(columns.End, more.End)};
    };
    if (wholeBoxes) {
      for (int dy = 0; dy < down; ++dy) take(changed_[size_t(y * down + dy)]);
    } else {
      for (int k = rowStarts_[size_t(y)]; k < rowStarts_[size_t(y) + 1]; ++k)
        take(changed_[size_t(rows_[size_t(k)].Source)]);
    }
    uint8_t* kept = previousOutput_.data() + size_t(y) * outputRow;
    if (!columns.Empty()) {
      if (wholeBoxes)
        AverageWholeBoxes(y, columns, kept);
      else
        AverageRows(y, columns, kept);
    }
    // Columns not recomputed still hold the previous frame's output, so the whole row is copied.
    std::memcpy(pixels.data() + size_t(y) * outputRow, kept, outputRow);
  }
  return true;
}

}  // namespace quillon
