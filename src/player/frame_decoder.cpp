#include <algorithm>
#include <array>
#include <cstring>

#include "player/playback_gif.h"

namespace quillon {

namespace {

constexpr int kMaxCodes = 4096;
// A code that is not in the table where a first code is expected stands for one pixel; it is
// kept in this extra slot so later entries can refer to it.
constexpr int kLoneCode = kMaxCodes;

// Receives decoded pixels row by row (in file order) and hands each finished row to `Flush`.
// Rows are numbered as they lie in the image, interlaced or not.
class TRowWriter {
 public:
  TRowWriter(int width, int height, bool interlaced)
      : width_(width), height_(height), interlaced_(interlaced), row_(size_t(width), 0) {
    step_ = interlaced ? 8 : 1;
  }

  bool Done() const { return y_ >= height_; }
  uint8_t* Cursor() { return row_.data() + x_; }
  int SpaceInRow() const { return width_ - x_; }

  // Advances past `count` pixels just written at Cursor(), flushing the row when it is full.
  template <typename F>
  void Advance(int count, F&& flush) {
    x_ += count;
    if (x_ < width_) return;
    flush(y_, row_.data());
    x_ = 0;
    NextRow();
  }

  // The row that was begun but not finished: its missing pixels are 0.
  template <typename F>
  void FlushPartial(F&& flush) {
    if (Done() || x_ == 0) return;
    std::memset(row_.data() + x_, 0, size_t(width_ - x_));
    flush(y_, row_.data());
  }

 private:
  void NextRow() {
    y_ += step_;
    // Interlaced passes start at rows 4, 2 and 1; a pass starting past the last row is skipped.
    while (interlaced_ && y_ >= height_ && pass_ < 3) {
      static constexpr int kStart[] = {4, 2, 1};
      static constexpr int kStep[] = {8, 4, 2};
      y_ = kStart[pass_];
      step_ = kStep[pass_];
      ++pass_;
    }
  }

  int width_, height_;
  bool interlaced_;
  std::vector<uint8_t> row_;
  int x_ = 0, y_ = 0, step_ = 1, pass_ = 0;
};

// LZW codes packed least significant bit first, the sub-block length bytes removed.
class TCodeReader {
 public:
  explicit TCodeReader(std::span<const uint8_t> blocks) {
    data_.reserve(blocks.size() + 8);
    size_t pos = 0;
    while (pos < blocks.size()) {
      const size_t length = blocks[pos++];
      if (length == 0) break;
      const size_t take = std::min(length, blocks.size() - pos);
      data_.insert(data_.end(), blocks.begin() + pos, blocks.begin() + pos + take);
      pos += take;
    }
    bits_ = data_.size() * 8;
    data_.resize(data_.size() + 8, 0);  // lets Read load whole words near the end
  }

  // The next code of `width` bits, or -1 when the data is used up.
  int Read(int width) {
    if (pos_ + size_t(width) > bits_) return -1;
    uint32_t word;
    std::memcpy(&word, data_.data() + (pos_ >> 3), 4);
    const int code = int((word >> (pos_ & 7)) & ((1u << width) - 1));
    pos_ += size_t(width);
    return code;
  }

 private:
  std::vector<uint8_t> data_;
  size_t bits_ = 0;
  size_t pos_ = 0;
};

// Decodes `codeData` (root size byte and sub-blocks) into indices masked with `pixelMask`.
template <typename F>
void DecodeLzw(std::span<const uint8_t> codeData, int pixelMask, TRowWriter& rows, F&& flush) {
  if (codeData.empty()) return;
  const int rootBits = codeData[0];
  if (rootBits < 2 || rootBits > 9) return;
  TCodeReader reader(codeData.subspan(1));

  const int clear = 1 << rootBits;
  const int end = clear + 1;
  std::array<uint16_t, kMaxCodes + 1> prefix{};
  std::array<uint8_t, kMaxCodes + 1> suffix{};
  std::array<uint8_t, kMaxCodes + 1> first{};
  std::array<uint16_t, kMaxCodes + 1> length{};
  for (int c = 0; c < clear; ++c) {
    suffix[size_t(c)] = first[size_t(c)] = uint8_t(c & pixelMask);
    length[size_t(c)] = 1;
  }
  std::array<uint8_t, kMaxCodes + 1> spill;

  int width = rootBits + 1;
  int next = clear + 2;
  bool full = false;
  int previous = -1;

  auto emit = [&](int code) {
    const int count = length[size_t(code)];
    if (count <= rows.SpaceInRow()) {
      uint8_t* out = rows.Cursor();
      for (int i = count - 1; i >= 0; --i) {
        out[i] = suffix[size_t(code)];
        code = prefix[size_t(code)];
      }
      rows.Advance(count, flush);
      return;
    }
    for (int i = count - 1; i >= 0; --i) {
      spill[size_t(i)] = suffix[size_t(code)];
      code = prefix[size_t(code)];
    }
    for (int done = 0; done < count && !rows.Done();) {
      const int part = std::min(count - done, rows.SpaceInRow());
      std::memcpy(rows.Cursor(), spill.data() + done, size_t(part));
      done += part;
      rows.Advance(part, flush);
    }
  };

  while (!rows.Done()) {
    const int code = reader.Read(width);
    if (code < 0 || code == end) break;
    if (code == clear) {
      width = rootBits + 1;
      next = clear + 2;
      full = false;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      int shown = code;
      if (code >= clear) {
        shown = kLoneCode;
        suffix[kLoneCode] = first[kLoneCode] = uint8_t(code & pixelMask);
        length[kLoneCode] = 1;
      }
      emit(shown);
      previous = shown;
      continue;
    }
    // A code not yet in the table stands for the previous string plus its own first character.
    const bool unknown = code >= next;
    int shown = code;
    if (!full) {
      const size_t slot = size_t(next);
      prefix[slot] = uint16_t(previous);
      suffix[slot] = unknown ? first[size_t(previous)] : first[size_t(code)];
      first[slot] = first[size_t(previous)];
      length[slot] = uint16_t(length[size_t(previous)] + 1);
      if (unknown) shown = next;
      if (++next == 1 << width) {
        if (width < 12)
          ++width;
        else
          full = true;
      }
    }
    emit(shown);
    previous = shown;
  }
  rows.FlushPartial(flush);
}

}  // namespace

void TPlaybackGif::DecodeFrame(TPlaybackFrame& frame) const {
  frame.decoded_ = true;
  // Only the part on the logical screen is kept.
  const int x0 = std::min(frame.Left, CanvasWidth);
  const int y0 = std::min(frame.Top, CanvasHeight);
  const int x1 = std::min(frame.Left + frame.Width, CanvasWidth);
  const int y1 = std::min(frame.Top + frame.Height, CanvasHeight);
  const int visibleWidth = x1 - x0;
  const int visibleHeight = y1 - y0;
  frame.imageLeft_ = x0;
  frame.imageTop_ = y0;
  frame.image_ = TBitmap(visibleWidth, visibleHeight, TPixelFormat::Pf24);
  frame.hasMask_ = UseMasks && frame.TransparentSlot >= 0;
  frame.mask_ = TFrameMask();
  frame.maskUsed_ = false;

  // The palette of the indexed image: mid-grey, then the table's entries over the first ones
  // (a frame without any table decodes black).
  const int tableBits = frame.TableBits;
  const int paletteSize = tableBits == 1 ? 2 : tableBits >= 2 && tableBits <= 4 ? 16 : 256;
  std::array<TRgb, 256> palette;
  palette.fill({128, 128, 128});
  const TColorTable& table = *frame.FrameColors;
  const int copied = table.Count == 0 ? paletteSize : std::min(table.Count, paletteSize);
  for (int i = 0; i < copied; ++i) palette[size_t(i)] = table.Entries[i];
  const int pixelMask = (1 << tableBits) - 1;
  const int slot = frame.hasMask_ ? frame.TransparentSlot : -1;

  if (visibleWidth <= 0 || visibleHeight <= 0) {
    frame.image_ = TBitmap();
    frame.mask_ = TFrameMask();
    return;
  }
  // Pixels the data never reaches keep index 0.
  FillRect(frame.image_, 0, 0, visibleWidth, visibleHeight, palette[0]);
  if (frame.hasMask_) frame.mask_ = TFrameMask(visibleWidth, visibleHeight, slot == 0);

  std::array<uint8_t, 256 * 3> bgr;
  for (size_t i = 0; i < 256; ++i) {
    bgr[3 * i] = palette[i].b;
    bgr[3 * i + 1] = palette[i].g;
    bgr[3 * i + 2] = palette[i].r;
  }
  const int skip = x0 - frame.Left;
  auto flush = [&](int y, const uint8_t* indices) {
    const int row = frame.Top + y - y0;
    if (row < 0 || row >= visibleHeight) return;
    const uint8_t* in = indices + skip;
    uint8_t* out = frame.image_.Row(row);
    for (int x = 0; x < visibleWidth; ++x) std::memcpy(out + 3 * x, &bgr[3 * size_t(in[x])], 3);
    if (slot >= 0) {
      uint8_t* see = frame.mask_.Row(row);
      for (int x = 0; x < visibleWidth; ++x) see[x] = in[x] == slot;
    }
  };
  // Without interlace, decoding can stop at the last row on the screen.
  const int rowsNeeded = frame.Interlaced ? frame.Height : y1 - frame.Top;
  TRowWriter writer(frame.Width, rowsNeeded, frame.Interlaced);
  DecodeLzw(frame.CodeData(), pixelMask, writer, flush);
  if (slot >= 0) frame.maskUsed_ = frame.mask_.AnySet();
}

const TBitmap& TPlaybackGif::FrameImage(TPlaybackFrame& frame) const {
  if (!frame.decoded_) DecodeFrame(frame);
  return frame.image_;
}

void TPlaybackGif::DrawFrame(TPlaybackFrame& frame, TBitmap& target, int x, int y) const {
  FrameImage(frame);
  DrawThroughMask(frame.image_, frame.hasMask_ ? &frame.mask_ : nullptr, target,
                  x + frame.imageLeft_ - frame.Left, y + frame.imageTop_ - frame.Top);
}

}  // namespace quillon
