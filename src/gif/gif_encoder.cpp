// Image data of one frame: the LZW and the run-length encoder, bit packing and sub-blocks.
#include "gif/gif_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/gif_types.h"
#include "gif/lzw_string_table.h"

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

// Where each pixel may be written as another index: Others[i] in place of pixel i, noted in
// Chosen[i] when taken.
struct TPixelChoice {
  const uint8_t* Others;
  uint8_t* Chosen;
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
      if (choice && choice->Others[i] != pixel) {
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

  void OutputClear() {
    clearPending_ = true;
    OutputCode(clearCode_);
    table_.Clear();
    nextCode_ = firstFreeCode_;
  }

  TStringTable table_;
  int nextCode_ = 0;
};

// Emits only single pixels and runs of one value, choosing codes whose meaning in the table any
// standard decoder builds is exactly that run; it keeps no dictionary of its own.
class TRLEEncoder : public TGIFEncoder {
 public:
  TRLEEncoder(TStream& target, int minCodeSize)
      : TGIFEncoder(target, minCodeSize),
        initialBump_(clearCode_ - 1),
        initialClear_(minCodeSize > 3 ? clearCode_ - 2 : 9),
        budget_(kMaxLzwCode - firstFreeCode_),
        bumpThreshold_(initialBump_),
        clearThreshold_(initialClear_) {}

  void EncodePixels(const uint8_t* pixels, size_t count, bool stopped, int /*colorCount*/,
                    const TPixelChoice* /*choice*/) {
    OutputClear();
    for (size_t i = 0; i < count; ++i) {
      const int pixel = pixels[i];
      if (runLength_ > 0 && pixel != runPixel_) FlushRun(runLength_);
      if (pixel == runPixel_) {
        ++runLength_;
      } else {
        runPixel_ = pixel;
        runLength_ = 1;
      }
    }
    if (!stopped && runLength_ > 0) FlushRun(runLength_);
  }

 private:
  void OutputClear() {
    clearPending_ = true;
    PutCode(clearCode_);
    codeWidth_ = initialCodeWidth_;
    bumpThreshold_ = initialBump_;
    clearThreshold_ = initialClear_;
    codesSinceClear_ = 0;
    tableLength_ = 0;
  }

  void OutputPlain(int code) {
    clearPending_ = false;
    PutCode(code);
    ++codesSinceClear_;
    if (codesSinceClear_ >= bumpThreshold_) {
      bumpThreshold_ += 1 << codeWidth_;
      ++codeWidth_;
    }
    if (codesSinceClear_ >= clearThreshold_) OutputClear();
  }

  // Codes a decoder needs for a run of n pixels built up from a fresh table.
  int64_t Triangle(int64_t n) const {
    int64_t cost = 0;
    const int64_t perBlock = budget_ * (budget_ + 1) / 2;
    while (n >= perBlock) {
      cost += budget_;
      n -= perBlock;
    }
    if (n > 0) {
      int64_t j = 0;
      while ((j + 1) * (j + 2) / 2 < n) ++j;
      cost += j + 1;
    }
    return cost;
  }

  void RestoreClearThreshold() {
    clearThreshold_ = initialClear_;
    if (codesSinceClear_ >= clearThreshold_) OutputClear();
  }

  void FlushRun(int64_t n) {
    runLength_ = 0;
    if (n == 1) {
      OutputPlain(runPixel_);
    } else if (clearPending_) {
      FillFromClear(n);
    } else if (tableLength_ > 1 && tablePixel_ == runPixel_) {
      FlushWithTable(n);
    } else if (1 + Triangle(n) < n) {
      OutputClear();
      FillFromClear(n);
    } else {
      for (; n > 0; --n) OutputPlain(runPixel_);
    }
  }

  void FillFromClear(int64_t n) {
    clearThreshold_ = budget_;
    tablePixel_ = runPixel_;
    int64_t step = 1;
    while (n > 0) {
      if (step == 1) {
        tableLength_ = 1;
        OutputPlain(runPixel_);
        --n;
      } else if (step <= n) {
        tableLength_ = int(step);
        OutputPlain(firstFreeCode_ + int(step) - 2);
        n -= step;
      } else {
        ++tableLength_;
        OutputPlain(n == 1 ? runPixel_ : firstFreeCode_ + int(n) - 2);
        n = 0;
      }
      step = codesSinceClear_ == 0 ? 1 : step + 1;
    }
    RestoreClearThreshold();
  }

  void FlushWithTable(int64_t n) {
    int64_t repeats = n / tableLength_;
    int64_t left = n % tableLength_;
    int64_t extra = left > 0 ? 1 : 0;
    if (codesSinceClear_ + repeats + extra > budget_) {
      repeats = budget_ - codesSinceClear_;
      left = n - repeats * tableLength_;
      extra = 1 + Triangle(left);
    }
    if (1 + Triangle(n) < repeats + extra) {
      OutputClear();
      FillFromClear(n);
      return;
    }
    clearThreshold_ = budget_;
    for (; repeats > 0; --repeats) OutputPlain(firstFreeCode_ + tableLength_ - 2);
    if (left > 0) {
      if (clearPending_) {
        FillFromClear(left);
      } else {
        OutputPlain(left == 1 ? runPixel_ : firstFreeCode_ + int(left) - 2);
      }
    }
    RestoreClearThreshold();
  }

  const int initialBump_;
  const int initialClear_;
  const int budget_;
  int bumpThreshold_;
  int clearThreshold_;
  int codesSinceClear_ = 0;
  int runPixel_ = -1;
  int64_t runLength_ = 0;
  int tablePixel_ = -1;
  int tableLength_ = 0;
};

// How many of `pixels` come before the first one not below `colorCount`.
size_t ValidLength(std::span<const uint8_t> pixels, int colorCount) {
  if (colorCount >= 256) return pixels.size();
  const uint8_t limit = uint8_t(std::max(colorCount, 0));
  return size_t(
      std::find_if(pixels.begin(), pixels.end(), [limit](uint8_t p) { return p >= limit; }) -
      pixels.begin());
}

// Runs one encoder over the pixels up to the first one (of the pixels or their choices) not below
// `colorCount`, then fails there.
template <class TEncoder>
void EncodeWith(TStream& target, int minCodeSize, int colorCount, std::span<const uint8_t> pixels,
                const TPixelChoice* choice) {
  auto encoder = std::make_unique<TEncoder>(target, minCodeSize);
  size_t valid = ValidLength(pixels, colorCount);
  if (choice) valid = std::min(valid, ValidLength({choice->Others, pixels.size()}, colorCount));
  const bool stopped = valid < pixels.size();
  try {
    if (!pixels.empty()) encoder->EncodePixels(pixels.data(), valid, stopped, colorCount, choice);
    if (stopped) throw GIFException(gif_messages::kColorNotInTable);
    encoder->OutputEnd();
    encoder->Writer().Flush();
  } catch (const GIFException&) {
    // The codes so far still reach the target, as a stream without its terminator.
    try {
      encoder->Writer().Flush();
    } catch (const GIFException&) {
    }
    throw;
  }
}

void Encode(TStream& target, uint8_t encoderKind, int minCodeSize, int colorCount,
            std::span<const uint8_t> pixels, const TPixelChoice* choice, int width, int height) {
  minCodeSize = std::clamp(minCodeSize, 2, 8);
  const size_t count = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
  if (pixels.size() < count) throw GIFException(gif_messages::kInvalidGifData);
  pixels = pixels.first(count);

  target.WriteByte(uint8_t(minCodeSize));
  if (encoderKind == RunLengthEncoding) {
    EncodeWith<TRLEEncoder>(target, minCodeSize, colorCount, pixels, nullptr);
  } else {
    EncodeWith<TLZWEncoder>(target, minCodeSize, colorCount, pixels, choice);
  }
  target.WriteByte(0);
}

}  // namespace

void EncodeImageData(TStream& target, uint8_t encoderKind, int minCodeSize, int colorCount,
                     std::span<const uint8_t> pixels, int width, int height) {
  Encode(target, encoderKind, minCodeSize, colorCount, pixels, nullptr, width, height);
}

void EncodeImageData(TStream& target, int minCodeSize, int colorCount, std::span<uint8_t> pixels,
                     std::span<const uint8_t> others, int width, int height) {
  if (others.size() < pixels.size()) throw GIFException(gif_messages::kInvalidGifData);
  const TPixelChoice choice{others.data(), pixels.data()};
  Encode(target, LzwEncoding, minCodeSize, colorCount, pixels, &choice, width, height);
}

}  // namespace quillon
