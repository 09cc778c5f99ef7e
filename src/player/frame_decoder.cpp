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

// The LZW code stream: the table's codes as they are made and read. `strings` keeps what each
// code stands for and writes it out: Emit(code), Add(slot, previous, code or -1 when the code
// is the new slot itself) and First(code) for a code read where no previous one is known.
template <class TStrings>
void DecodeCodes(TCodeReader& reader, int rootBits, TStrings& strings) {
  const int clear = 1 << rootBits;
  const int end = clear + 1;
  int width = rootBits + 1;
  int next = clear + 2;
  bool full = false;
  int previous = -1;
  while (!strings.Done()) {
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
      previous = strings.First(code);
      continue;
    }
    // A code not yet in the table stands for the previous string plus its own first character.
    int shown = code;
    if (!full) {
      const bool unknown = code >= next;
      strings.Add(next, previous, unknown ? -1 : code);
      if (unknown) shown = next;
      if (++next == 1 << width) {
        if (width < 12)
          ++width;
        else
          full = true;
      }
    }
    strings.Emit(shown);
    previous = shown;
  }
}

// Strings as chains of prefix codes, written backwards through the row writer: for any frame.
class TChainStrings {
 public:
  TChainStrings(int rootBits, int pixelMask, TRowWriter& rows)
      : clear_(1 << rootBits), rows_(rows) {
    for (int c = 0; c < clear_; ++c) {
      suffix_[size_t(c)] = first_[size_t(c)] = uint8_t(c & pixelMask);
      length_[size_t(c)] = 1;
    }
    pixelMask_ = pixelMask;
  }

  bool Done() const { return rows_.Done(); }
  int First(int code) {
    if (code >= clear_) {
      suffix_[kLoneCode] = first_[kLoneCode] = uint8_t(code & pixelMask_);
      length_[kLoneCode] = 1;
      code = kLoneCode;
    }
    Emit(code);
    return code;
  }
  void Add(int slot, int previous, int code) {
    const size_t at = size_t(slot);
    prefix_[at] = uint16_t(previous);
    suffix_[at] = code < 0 ? first_[size_t(previous)] : first_[size_t(code)];
    first_[at] = first_[size_t(previous)];
    length_[at] = uint16_t(length_[size_t(previous)] + 1);
  }
  void Emit(int code) {
    const int count = length_[size_t(code)];
    if (count <= rows_.SpaceInRow()) {
      uint8_t* out = rows_.Cursor();
      for (int i = count - 1; i >= 0; --i) {
        out[i] = suffix_[size_t(code)];
        code = prefix_[size_t(code)];
      }
      rows_.Advance(count);
      return;
    }
    for (int i = count - 1; i >= 0; --i) {
      spill_[size_t(i)] = suffix_[size_t(code)];
      code = prefix_[size_t(code)];
    }
    for (int done = 0; done < count && !rows_.Done();) {
      const int part = std::min(count - done, rows_.SpaceInRow());
      std::memcpy(rows_.Cursor(), spill_.data() + done, size_t(part));
      done += part;
      rows_.Advance(part);
    }
  }

 private:
  const int clear_;
  int pixelMask_;
  TRowWriter& rows_;
  std::array<uint16_t, kMaxCodes + 1> prefix_{};
  std::array<uint8_t, kMaxCodes + 1> suffix_{};
  std::array<uint8_t, kMaxCodes + 1> first_{};
  std::array<uint16_t, kMaxCodes + 1> length_{};
  std::array<uint8_t, kMaxCodes + 1> spill_;
};

// Strings as places in the pixels already written, copied forward: for a frame whose pixels
// are one run of memory. Every string of the table was written out once, as the previous
// string followed by the first pixel of the next.
class TCopyStrings {
 public:
  TCopyStrings(int rootBits, int pixelMask, uint8_t* pixels, size_t count)
      : clear_(1 << rootBits), pixelMask_(pixelMask), out_(pixels), count_(count) {}

  bool Done() const { return at_ >= count_; }
  // Pixels [0, Written()) are decoded.
  size_t Written() const { return std::min(at_, count_); }
  int First(int code) {
    // A code past the pixel codes stands for one pixel here; it is never a prefix code.
    Put(uint8_t(code & pixelMask_));
    return code < clear_ ? code : kLoneCode;
  }
  void Add(int slot, int, int) {
    start_[size_t(slot)] = uint32_t(lastAt_);
    length_[size_t(slot)] = uint16_t(lastLength_ + 1);
  }
  void Emit(int code) {
    if (code < clear_) {
      Put(uint8_t(code & pixelMask_));
      return;
    }
    const size_t length = length_[size_t(code)];
    const size_t from = start_[size_t(code)];
    lastAt_ = at_;
    lastLength_ = length;
    uint8_t* to = out_ + at_;
    const uint8_t* source = out_ + from;
    const size_t room = count_ - at_;
    at_ += length;
    if (from + length > lastAt_) {
      // The string just added, read as it is made: the previous string and its first pixel.
      const size_t before = std::min(length - 1, room);
      std::memmove(to, source, before);
      if (length <= room) to[length - 1] = source[0];
    } else if (length <= 16 && room >= 16) {
      // A short string moves in one 16-byte step; what it writes past its end is written
      // again by the strings after it.
      uint8_t chunk[16];
      std::memcpy(chunk, source, 16);
      std::memcpy(to, chunk, 16);
    } else {
      std::memcpy(to, source, std::min(length, room));
    }
  }

 private:
  void Put(uint8_t pixel) {
    lastAt_ = at_;
    lastLength_ = 1;
    if (at_ < count_) out_[at_] = pixel;
    ++at_;
  }

  const int clear_;
  const int pixelMask_;
  uint8_t* const out_;
  const size_t count_;
  size_t at_ = 0;
  size_t lastAt_ = 0;
  size_t lastLength_ = 0;
  std::array<uint32_t, kMaxCodes + 1> start_;
  std::array<uint16_t, kMaxCodes + 1> length_;
};

// Decodes `codeData` (root size byte and sub-blocks) of a frame `width` pixels wide into `image`,
// which holds frame columns skip .. skip + image width - 1 of frame rows firstRow ..; indices
// are masked with `pixelMask`. `rowsNeeded` rows are decoded.
void DecodeLzw(std::span<const uint8_t> codeData, int pixelMask, int width, int rowsNeeded,
               bool interlaced, TBitmap& image, int skip, int firstRow) {
  if (codeData.empty()) return;
  const int rootBits = codeData[0];
  if (rootBits < 2 || rootBits > 9) return;
  TCodeReader reader(codeData.subspan(1));

  // Whole rows in file order are one run of pixels, which later strings copy from.
  if (!interlaced && skip == 0 && firstRow == 0 && image.Width() == width &&
      image.Height() == rowsNeeded) {
    const size_t count = size_t(width) * size_t(rowsNeeded);
    const bool inPlace = image.Stride() == size_t(width);
    std::vector<uint8_t> scratch(inPlace ? 0 : count);
    uint8_t* pixels = inPlace ? image.Row(0) : scratch.data();
    TCopyStrings strings(rootBits, pixelMask, pixels, count);
    DecodeCodes(reader, rootBits, strings);
    // Pixels the data does not reach are 0, also where a last string wrote ahead.
    const size_t written = strings.Written();
    std::memset(pixels + written, 0, std::min<size_t>(16, count - written));
    if (!inPlace)
      for (int y = 0; y < rowsNeeded; ++y)
        std::memcpy(image.Row(y), pixels + size_t(y) * size_t(width), size_t(width));
    return;
  }
  TRowWriter rows(width, rowsNeeded, interlaced, image, skip, firstRow);
  TChainStrings strings(rootBits, pixelMask, rows);
  DecodeCodes(reader, rootBits, strings);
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
  DecodeLzw(frame.CodeData(), (1 << tableBits) - 1, frame.Width, rowsNeeded, frame.Interlaced,
            frame.image_, x0 - frame.Left, y0 - frame.Top);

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
