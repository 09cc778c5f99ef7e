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

// Places decoded pixels, which arrive row after row in file order (interlaced or not), into the
// indexed image. A frame row that lies wholly on the image is written in place; any other row
// goes through a scratch row from which only its visible part is copied.
class TRowWriter {
 public:
  // `image` holds frame columns skip .. skip + image width - 1 of frame rows firstRow ...
  TRowWriter(int width, int height, bool interlaced, TBitmap& image, int skip, int firstRow)
      : width_(width),
        height_(height),
        interlaced_(interlaced),
        image_(image),
        skip_(skip),
        firstRow_(firstRow),
        scratch_(size_t(width), 0) {
    step_ = interlaced ? 8 : 1;
    BeginRow();
  }

  bool Done() const { return y_ >= height_; }
  uint8_t* Cursor() { return row_ + x_; }
  int SpaceInRow() const { return width_ - x_; }

  // Moves past `count` pixels just written at Cursor().
  void Advance(int count) {
    x_ += count;
    if (x_ < width_) return;
    EndRow();
    x_ = 0;
    NextRow();
    BeginRow();
  }

  // The row that was begun but not finished: its missing pixels are 0.
  void Finish() {
    if (Done() || x_ == 0) return;
    std::memset(row_ + x_, 0, size_t(width_ - x_));
    EndRow();
  }

 private:
  int ImageRow() const { return y_ - firstRow_; }
  bool Visible() const { return !Done() && ImageRow() >= 0 && ImageRow() < image_.Height(); }

  void BeginRow() {
    const bool inPlace = Visible() && skip_ == 0 && image_.Width() == width_;
    row_ = inPlace ? image_.Row(ImageRow()) : scratch_.data();
  }
  void EndRow() {
    if (row_ == scratch_.data() && Visible())
      std::memcpy(image_.Row(ImageRow()), scratch_.data() + skip_, size_t(image_.Width()));
  }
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
  TBitmap& image_;
  int skip_, firstRow_;
  std::vector<uint8_t> scratch_;
  uint8_t* row_ = nullptr;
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
void DecodeLzw(std::span<const uint8_t> codeData, int pixelMask, TRowWriter& rows) {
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
      rows.Advance(count);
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
      rows.Advance(part);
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
  rows.Finish();
}

}  // namespace

void TPlaybackGif::DecodeFrame(TPlaybackFrame& frame) const {
  frame.image_ = TBitmap();
  frame.mask_ = TFrameMask();
  frame.hasMask_ = UseMasks && frame.TransparentSlot >= 0;
  frame.maskUsed_ = false;
  // Only the part on the logical screen is kept.
  const int x0 = std::min(frame.Left, CanvasWidth);
  const int y0 = std::min(frame.Top, CanvasHeight);
  const int x1 = std::min(frame.Left + frame.Width, CanvasWidth);
  const int y1 = std::min(frame.Top + frame.Height, CanvasHeight);
  frame.imageLeft_ = x0;
  frame.imageTop_ = y0;
  if (x1 <= x0 || y1 <= y0) return;

  // An indexed image, every pixel 0 to begin with. Its palette: mid-grey, then the table's
  // entries over the first ones (a frame without any table decodes black).
  const int tableBits = frame.TableBits;
  const int paletteSize = tableBits == 1 ? 2 : tableBits >= 2 && tableBits <= 4 ? 16 : 256;
  std::vector<TRgb> palette(size_t(paletteSize), TRgb{128, 128, 128});
  const TColorTable& table = *frame.FrameColors;
  const int copied = table.Count == 0 ? paletteSize : std::min(table.Count, paletteSize);
  std::copy_n(table.Entries, copied, palette.begin());
  frame.image_ = TBitmap(x1 - x0, y1 - y0, TPixelFormat::Pf8);
  frame.image_.SetPalette(std::move(palette));

  // Without interlace, decoding can stop at the last row on the screen.
  const int rowsNeeded = frame.Interlaced ? frame.Height : y1 - frame.Top;
  TRowWriter rows(frame.Width, rowsNeeded, frame.Interlaced, frame.image_, x0 - frame.Left,
                  y0 - frame.Top);
  DecodeLzw(frame.CodeData(), (1 << tableBits) - 1, rows);

  if (!frame.hasMask_) return;
  const int width = frame.image_.Width(), height = frame.image_.Height();
  frame.mask_ = TFrameMask(width, height, false);
  const uint8_t slot = uint8_t(frame.TransparentSlot);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = frame.image_.Row(y);
    uint8_t* see = frame.mask_.Row(y);
    for (int x = 0; x < width; ++x) see[x] = in[x] == slot;
  }
  frame.maskUsed_ = frame.mask_.AnySet();
}

const TBitmap& TPlaybackGif::FrameImage(TPlaybackFrame& frame) const {
  if (frame.decoded_) {
    used_.splice(used_.end(), used_, frame.use_);
  } else {
    DecodeFrame(frame);
    Hold(frame);
  }
  return frame.image_;
}

void TPlaybackGif::Hold(TPlaybackFrame& frame) const {
  frame.use_ = used_.insert(used_.end(), &frame);
  frame.decoded_ = true;
  frame.heldBytes_ = frame.image_.Bits().size() + frame.image_.Palette().size() * sizeof(TRgb) +
                     frame.mask_.Bytes();
  decodedBytes_ += frame.heldBytes_;
  while (decodedBytes_ > DecodedBudget && used_.front() != &frame) Drop(*used_.front());
}

void TPlaybackGif::Drop(TPlaybackFrame& frame) const {
  decodedBytes_ -= frame.heldBytes_;
  used_.erase(frame.use_);
  frame.heldBytes_ = 0;
  frame.decoded_ = false;
  frame.image_ = TBitmap();
  frame.mask_ = TFrameMask();
}

void TPlaybackGif::DrawFrame(TPlaybackFrame& frame, TBitmap& target, int x, int y) const {
  FrameImage(frame);
  DrawThroughMask(frame.image_, frame.hasMask_ ? &frame.mask_ : nullptr, target,
                  x + frame.imageLeft_ - frame.Left, y + frame.imageTop_ - frame.Top);
}

}  // namespace quillon
