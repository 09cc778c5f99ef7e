// Image data of one frame: the LZW encoder, bit packing and sub-blocks.
#include "gif/gif_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/gif_types.h"
#include "gif/lzw_string_table.h"
#include "gif/near_colors.h"
#include "gif/near_match.h"

namespace quillon {

size_t TGIFWriter::Write(const uint8_t* data, size_t count) {
  size_t left = count;
  while (left > 0) {
    const size_t piece = std::min(left, size_t(256 - next_));
    std::memcpy(buffer_ + next_, data, piece);
    next_ += int(piece);
    data += piece;
    left -= piece;
    if (next_ == 256) Flush();
  }
  return count;
}

void TGIFWriter::Flush() {
  if (next_ <= 1) return;
  buffer_[0] = uint8_t(next_ - 1);
  const size_t size = size_t(next_);
  next_ = 1;
  target_.WriteChecked(buffer_, size);
}

namespace {

// Where each pixel may be written as another index: Others[i] in place of pixel i, or, with
// Near, an entry near either within Limits[i], its error counted against Captured[i] when
// known; noted in Chosen[i] when taken.
struct TPixelChoice {
  const uint8_t* Others;
  uint8_t* Chosen;
  const TNearColors* Near;
  const uint32_t* Limits;
  const TRgb* Captured;
};

// Packs variable-width codes least significant bit first into the sub-block writer.
class TGIFEncoder {
 public:
  TGIFEncoder(TStream& target, int minCodeSize)
      : writer_(target),
        initialCodeWidth_(minCodeSize + 1),
        clearCode_(1 << minCodeSize),
        endCode_(clearCode_ + 1),
        firstFreeCode_(clearCode_ + 2),
        codeWidth_(initialCodeWidth_),
        largestCode_((1 << codeWidth_) - 1) {}

  void OutputEnd() {
    PutCode(endCode_);
    if (bitCount_ > 0) writer_.WriteByte(uint8_t(bitBuffer_));
    bitBuffer_ = 0;
    bitCount_ = 0;
  }
  TGIFWriter& Writer() { return writer_; }

 protected:
  void PutCode(int code) {
    bitBuffer_ |= uint32_t(code) << bitCount_;
    bitCount_ += codeWidth_;
    while (bitCount_ >= 8) {
      writer_.WriteByte(uint8_t(bitBuffer_));
      bitBuffer_ >>= 8;
      bitCount_ -= 8;
    }
  }

  void OutputCode(int code) {
    PutCode(code);
    if (clearPending_) {
      codeWidth_ = initialCodeWidth_;
      largestCode_ = (1 << codeWidth_) - 1;
      clearPending_ = false;
    } else if (nextCode_ > largestCode_) {
      ++codeWidth_;
      // At 12 bits the width stays; the table is cleared before code 4095 is needed.
      largestCode_ = codeWidth_ == 12 ? 4096 : (1 << codeWidth_) - 1;
    }
  }

  // The clear code; the caller empties its table.
  void StartTable() {
    clearPending_ = true;
    OutputCode(clearCode_);
    nextCode_ = firstFreeCode_;
  }

  TGIFWriter writer_;
  uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
  bool clearPending_ = false;
  const int initialCodeWidth_;
  const int clearCode_;
  const int endCode_;
  const int firstFreeCode_;
  int codeWidth_;
  int largestCode_;
  int nextCode_ = 0;
};

class TLZWEncoder : public TGIFEncoder {
 public:
  using TGIFEncoder::TGIFEncoder;

  // Encodes pixels [0, count), each below `colorCount`; stops before `count` without the last
  // string when `stopped`. With a choice, pixel i may be written as Others[i] instead, which is
  // taken where only it lets the current string go on and then stored in Chosen[i].
  void EncodePixels(const uint8_t* pixels, size_t count, bool stopped, int colorCount,
                    const TPixelChoice* choice) {
    OutputClear();
    if (count == 0) return;
    // Runs take the short way only when every pixel is a code of its own.
    const bool runsKnown = colorCount <= clearCode_;
    uint32_t prefix = pixels[0];
    for (size_t i = 1; i < count; ++i) {
      const uint32_t pixel = pixels[i];
      if (runsKnown) {
        const size_t taken = table_.FollowRun(prefix, pixels + i, count - i);
        if (taken > 0) {
          i += taken - 1;
          continue;
        }
      }
      uint32_t slot;
      const int code = table_.Find(prefix, pixel, slot);
      if (code >= 0) {
        prefix = uint32_t(code);
        continue;
      }
      if (choice && choice->Others[i] != pixel && choice->Others[i] < colorCount) {
        uint32_t otherSlot;
        const int otherCode = table_.Find(prefix, choice->Others[i], otherSlot);
        if (otherCode >= 0) {
          choice->Chosen[i] = choice->Others[i];
          prefix = uint32_t(otherCode);
          continue;
        }
      }
      OutputCode(int(prefix));
      if (nextCode_ >= kMaxLzwCode) {
        OutputClear();
      } else {
        table_.Insert(slot, prefix, pixel, nextCode_++);
      }
      prefix = pixel;
    }
    if (!stopped) OutputCode(int(prefix));
  }

 private:
  void OutputClear() {
    StartTable();
    table_.Clear();
  }

  TStringTable table_;
};

// Lossy: each code written is the longest string of the table the next pixels may be written
// as, looked for among all strings within the colour distance, not only the first that fits.
class TNearLZWEncoder : public TGIFEncoder {
 public:
  using TGIFEncoder::TGIFEncoder;

  // Encodes pixels [0, count), each below `colorCount`, as TLZWEncoder does, each written as the
  // choice allows (near entries from `colorCount` on never) and noted in Chosen.
  void EncodePixels(size_t count, bool stopped, uint32_t colorCount, const TPixelChoice& choice) {
    OutputClear();
    if (count == 0) return;
    const TNearChoice near{choice.Chosen, choice.Others, choice.Near,
                           colorCount,    choice.Limits, choice.Captured};
    size_t at = 0;
    uint32_t current = Take(near, choice.Chosen, at, count);
    while (at < count) {
      OutputCode(int(current));
      if (nextCode_ >= kMaxLzwCode) {
        OutputClear();
        current = Take(near, choice.Chosen, at, count);
        continue;
      }
      // The new string is the one just written and the first pixel of the next. The next may
      // already be the new string when it starts as the one just written: the string is put in
      // for the look-up with that pixel and changed when another comes first.
      const uint8_t guess = tree_.FirstPixel(current);
      const int code = nextCode_++;
      tree_.Insert(current, guess, code);
      const size_t start = at;
      const uint32_t next = Take(near, choice.Chosen, at, count);
      if (choice.Chosen[start] != guess) {
        tree_.RemoveLast(current);
        tree_.Insert(current, choice.Chosen[start], code);
      }
      current = next;
    }
    if (!stopped) OutputCode(int(current));
  }

 private:
  // The code of the longest string the pixels from `at` may be written as; notes them in
  // `chosen` and moves `at` past them.
  uint32_t Take(const TNearChoice& near, uint8_t* chosen, size_t& at, size_t count) {
    const TNearMatch match = matcher_.Longest(tree_, near, at, count - at);
    uint32_t code = match.Code;
    for (size_t k = match.Length; k-- > 0; code = tree_.Prefix(code))
      chosen[at + k] = tree_.Pixel(code);
    at += match.Length;
    return match.Code;
  }

  void OutputClear() {
    StartTable();
    tree_.Clear();
  }

  TStringTree tree_;
  TNearMatcher matcher_;
};

// How many of `pixels` come before the first one not below `colorCount`.
size_t ValidLength(std::span<const uint8_t> pixels, int colorCount) {
  if (colorCount >= 256) return pixels.size();
  const uint8_t limit = uint8_t(std::max(colorCount, 0));
  return size_t(
      std::find_if(pixels.begin(), pixels.end(), [limit](uint8_t p) { return p >= limit; }) -
      pixels.begin());
}

// Encodes the pixels up to the first one not below `colorCount`, then fails there.
void EncodeValid(TStream& target, int minCodeSize, int colorCount, std::span<const uint8_t> pixels,
                 const TPixelChoice* choice) {
  const size_t valid = ValidLength(pixels, colorCount);
  const bool stopped = valid < pixels.size();
  const bool lossy = choice && choice->Near;
  const auto plain = lossy ? nullptr : std::make_unique<TLZWEncoder>(target, minCodeSize);
  const auto near = lossy ? std::make_unique<TNearLZWEncoder>(target, minCodeSize) : nullptr;
  TGIFEncoder& encoder = lossy ? static_cast<TGIFEncoder&>(*near) : *plain;
  try {
    if (lossy && !pixels.empty())
      near->EncodePixels(valid, stopped, uint32_t(colorCount), *choice);
    else if (!pixels.empty())
      plain->EncodePixels(pixels.data(), valid, stopped, colorCount, choice);
    if (stopped) throw GIFException(TGifErrorKind::ColorNotInTable);
    encoder.OutputEnd();
    encoder.Writer().Flush();
  } catch (const GIFException&) {
    // The codes so far still reach the target, as a stream without its terminator.
    try {
      encoder.Writer().Flush();
    } catch (const GIFException&) {
    }
    throw;
  }
}

void Encode(TStream& target, int minCodeSize, int colorCount, std::span<const uint8_t> pixels,
            const TPixelChoice* choice, int width, int height) {
  minCodeSize = std::clamp(minCodeSize, 2, 8);
  const size_t count = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
  if (pixels.size() < count) throw GIFException(TGifErrorKind::InvalidGifData);
  pixels = pixels.first(count);

  target.WriteByte(uint8_t(minCodeSize));
  EncodeValid(target, minCodeSize, colorCount, pixels, choice);
  target.WriteByte(0);
}

}  // namespace

void EncodeImageData(TStream& target, int minCodeSize, int colorCount,
                     std::span<const uint8_t> pixels, int width, int height) {
  Encode(target, minCodeSize, colorCount, pixels, nullptr, width, height);
}

void EncodeImageData(TStream& target, int minCodeSize, int colorCount, std::span<uint8_t> pixels,
                     std::span<const uint8_t> others, int width, int height,
                     const TNearColors* near, std::span<const TRgb> captured) {
  if (others.size() < pixels.size()) throw GIFException(TGifErrorKind::InvalidGifData);
  if (!captured.empty() && captured.size() < pixels.size())
    throw GIFException(TGifErrorKind::InvalidGifData);
  const std::vector<uint32_t> limits =
      near ? MoveLimits(*near, pixels, others, width) : std::vector<uint32_t>();
  const TPixelChoice choice{others.data(), pixels.data(), near, limits.data(),
                            near && !captured.empty() ? captured.data() : nullptr};
  Encode(target, minCodeSize, colorCount, pixels, &choice, width, height);
}

}  // namespace quillon
