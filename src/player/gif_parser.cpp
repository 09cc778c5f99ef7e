/*
 * Turns the bytes of a GIF file into a list of frames without decoding their pixels. Each frame
 * keeps its place, size, colour table, interlace flag, control-extension values, and the offset
 * and length of its LZW data inside one shared copy of the file. TByteReader walks the bytes
 * forward and yields zeros past the end, so a cut-short file keeps the frames read so far.
 * ParseGif loads the file and passes the bytes to ParseGifData, which reads the screen descriptor,
 * then loops over extensions and image descriptors, and finally decodes the first frame and makes
 * it current.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "player/playback_gif.h"

namespace quillon {

namespace {

// A forward reader over the file bytes; reads past the end give zeros.
class TByteReader {
 public:
  explicit TByteReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  bool Exhausted() const { return pos_ >= bytes_.size(); }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return bytes_.size() - pos_; }

  uint8_t Byte() { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }
  int Word() {
    // The low byte is read in its own statement: the operands of | may be evaluated in either
    // order, so two Byte() calls in one expression could swap the bytes.
    const int low = Byte();
    return low | (Byte() << 8);
  }
  // The next byte, or `atEnd` when the file is exhausted.
  uint8_t ByteOr(uint8_t atEnd) { return Exhausted() ? atEnd : Byte(); }
  // Clamped so pos_ never passes the end; otherwise Remaining() would wrap around as a size_t.
  void Skip(size_t count) { pos_ += std::min(count, Remaining()); }
  void SkipToEnd() { pos_ = bytes_.size(); }

  // Length-prefixed sub-blocks up to a zero length or the end of the file.
  void SkipSubBlocks() {
    while (!Exhausted()) {
      const uint8_t length = Byte();
      if (length == 0) return;
      Skip(length);
    }
  }

  // Callers pass 1 << (3 bits + 1), so 2 to 256 entries; a table cut off by the end of the file
  // reads its missing entries as black.
  void ReadTable(TColorTable& table, int count) {
    table.Count = count;
    for (int i = 0; i < count; ++i) {
      table.Entries[i].R = Byte();
      table.Entries[i].G = Byte();
      table.Entries[i].B = Byte();
    }
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

// Table bits of a colour table of `count` entries: 2, 4, ..., 256 give 1..8, anything else 0.
int BitsOfCount(int count) {
  for (int bits = 1; bits <= 8; ++bits)
    if (count == 1 << bits) return bits;
  return 0;
}

struct TControl {
  int Flags = 0;
  int Delay = 0;
  int TransparentIndex = 0;
};

bool IsGifSignature(const uint8_t* bytes) {
  return std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0;
}

}  // namespace

std::span<const uint8_t> TPlaybackFrame::CodeData() const {
  // The span starts at the LZW minimum code size byte and runs through the last whole sub-block
  // kept, with the zero terminator when the file has one.
  if (!file_) return {};
  return std::span<const uint8_t>(*file_).subspan(codeOffset_, codeSize_);
}

void TPlaybackGif::Reset() {
  used_.clear();
  decodedBytes_ = 0;
  FrameList.clear();
  CanvasWidth = CanvasHeight = 0;
  GlobalColors = std::make_shared<TColorTable>();
  BackgroundIndex = 0;
  BackColor = kNoColor;
  CurrentIndex = -1;
  FirstHasTransparency = false;
  error_ = {};
}

TPlaybackFrame* TPlaybackGif::Frame(int index) const {
  if (index < 0 || index >= FrameCount()) return nullptr;
  return FrameList[size_t(index)].get();
}

TRgb TPlaybackGif::BackgroundRgb() const {
  if (BackColor == kNoColor) return {};
  // BackColor holds R in its low byte, then G, then B: 0xFF8040 gives R 0x40, G 0x80, B 0xFF.
  return {uint8_t(BackColor), uint8_t(BackColor >> 8), uint8_t(BackColor >> 16)};
}

void TPlaybackGif::NoteStop(int byte, size_t offset) {
  char text[64];
  std::snprintf(text, sizeof text, "0x%02X at offset %zu", byte, offset);
  error_ = {TGifErrorKind::UnexpectedByte, FrameCount(), text};
}

bool TPlaybackGif::ParseGif(const std::string& fileName) {
  Reset();
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    error_ = {TGifErrorKind::CannotRead};
    return false;
  }
  // The signature is checked before the rest is read, so a large file of another kind costs
  // nothing.
  std::vector<uint8_t> bytes(6);
  in.read(reinterpret_cast<char*>(bytes.data()), 6);
  // A file under 6 bytes passes on only what was read; an empty one then parses as a GIF with no
  // frames.
  bytes.resize(size_t(in.gcount()));
  // Bytes of a file that is not a GIF stop at the signature, which ParseGifData rejects.
  if (bytes.size() == 6 && IsGifSignature(bytes.data())) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(6);
    if (size > 6) {
      bytes.resize(size_t(size));
      in.read(reinterpret_cast<char*>(bytes.data()) + 6, size - 6);
      // A read that falls short keeps only the bytes it got.
      bytes.resize(6 + size_t(in.gcount()));
    }
  }
  if (in.bad()) {
    error_ = {TGifErrorKind::CannotRead};
    return false;
  }
  return ParseGifData(std::move(bytes));
}

bool TPlaybackGif::ParseGifData(std::vector<uint8_t> bytes) {
  Reset();
  if (bytes.empty()) return true;
  const auto file = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  TByteReader reader(*file);

  uint8_t signature[6];
  for (uint8_t& c : signature) c = reader.Byte();
  if (!IsGifSignature(signature)) {
    // The screen fields already read are cleared, so a rejected file leaves nothing behind.
    Reset();
    error_ = {TGifErrorKind::NotAGif};
    return false;
  }

  CanvasWidth = reader.Word();
  CanvasHeight = reader.Word();
  const int screenFlags = reader.Byte();
  const int background = reader.Byte();
  reader.Byte();  // aspect ratio
  if (screenFlags & 0x80) {
    auto global = std::make_shared<TColorTable>();
    reader.ReadTable(*global, 1 << ((screenFlags & 7) + 1));
    // An out-of-range background index falls back to entry 0.
    BackgroundIndex = background < global->Count ? background : 0;
    const TRgb back = global->Entries[BackgroundIndex];
    BackColor = uint32_t(back.R) | uint32_t(back.G) << 8 | uint32_t(back.B) << 16;
    GlobalColors = std::move(global);
  }
  const int globalBits = BitsOfCount(GlobalColors->Count);

  std::vector<TControl> pending;
  uint8_t separator = reader.Byte();
  // Parsing stops at a zero byte, the trailer or the end of the file.
  while (separator != 0 && separator != kTrailerByte && !reader.Exhausted()) {
    while (separator == kExtensionIntroducer) {
      const uint8_t label = reader.Byte();
      switch (label) {
        case kGraphicControlLabel: {
          reader.Byte();  // block size
          TControl control;
          control.Flags = reader.Byte();
          control.Delay = reader.Word();
          control.TransparentIndex = reader.Byte();
          reader.Byte();  // terminator
          pending.push_back(control);
          break;
        }
        case kPlainTextLabel:  // a control extension before it belongs to the text
          reader.Skip(13);
          reader.SkipSubBlocks();
          pending.clear();
          break;
        case kApplicationLabel:  // a loop count has no effect: playback repeats without end
          reader.Skip(12);
          reader.SkipSubBlocks();
          break;
        default:  // comment, or a kind this player does not know
          reader.SkipSubBlocks();
          break;
      }
      // The end of the file inside a run of extensions counts as the trailer.
      separator = reader.ByteOr(kTrailerByte);
    }
    if (separator != kImageSeparator) {  // the trailer, or a byte that ends parsing quietly
      // Position() - 1 is the offset of the separator byte just read.
      if (separator != kTrailerByte && separator != 0) NoteStop(separator, reader.Position() - 1);
      break;
    }

    auto frame = std::make_unique<TPlaybackFrame>();
    frame->Left = reader.Word();
    frame->Top = reader.Word();
    frame->Width = reader.Word();
    frame->Height = reader.Word();
    const int flags = reader.Byte();
    frame->Interlaced = (flags & 0x40) != 0;
    frame->TableBits = globalBits;
    if (flags & 0x80) {
      frame->TableBits = (flags & 7) + 1;
      auto local = std::make_shared<TColorTable>();
      reader.ReadTable(*local, 1 << frame->TableBits);
      frame->FrameColors = std::move(local);
    } else {
      frame->FrameColors = GlobalColors;
    }

    frame->file_ = file;
    frame->codeOffset_ = reader.Position();
    reader.Byte();  // LZW minimum code size
    // At first the code data is only the minimum code size byte.
    frame->codeSize_ = reader.Position() - frame->codeOffset_;
    while (!reader.Exhausted()) {
      // The length byte is looked at without being consumed; a sub-block is kept only when it and
      // its length fit. With 5 bytes left and a length of 7, 8 > 5 stops here.
      const size_t length = (*file)[reader.Position()];
      if (length + 1 > reader.Remaining()) {
        reader.SkipToEnd();  // a sub-block cut short by the end of the file is not kept
        break;
      }
      reader.Skip(length + 1);
      frame->codeSize_ = reader.Position() - frame->codeOffset_;
      if (length == 0) break;
    }

    // Every control extension since the last image applies: the last disposal wins, and the delay
    // is the largest, in hundredths of a second (5 gives 50 ms).
    for (const TControl& control : pending) {
      frame->Disposal = DisposalOfFlags(uint8_t(control.Flags));
      frame->DelayMs = std::max(frame->DelayMs, 10 * control.Delay);
      // Transparency needs bit 0 of the flags and an index inside the frame's colour table.
      if ((control.Flags & 1) && control.TransparentIndex < frame->FrameColors->Count) {
        frame->TransparentSlot = control.TransparentIndex;
        frame->HasTransparency = true;
      }
    }
    pending.clear();
    FrameList.push_back(std::move(frame));

    // Zero bytes between blocks are skipped.
    do separator = reader.ByteOr(kTrailerByte);
    while (separator == 0);
    if (separator != kExtensionIntroducer && separator != kImageSeparator &&
        separator != kTrailerByte) {
      NoteStop(separator, reader.Position() - 1);
      break;
    }
  }

  if (FrameList.empty()) return true;
  // The product is taken in 64 bits, since 65535 × 65535 overflows a 32-bit int.
  if (int64_t(CanvasWidth) * CanvasHeight > kMaxCanvasPixels) {
    // The size text is made before Reset clears the canvas size.
    const std::string size = std::to_string(CanvasWidth) + " x " + std::to_string(CanvasHeight);
    Reset();
    error_ = {TGifErrorKind::CanvasTooLarge, -1,
              size + ", more than " + std::to_string(kMaxCanvasPixels) + " pixels"};
    return false;
  }
  CurrentIndex = 0;
  // The first frame is decoded now, which puts it in the decoded-frame cache before playback
  // starts.
  FrameImage(*FrameList.front());
  FirstHasTransparency = FrameList.front()->HasTransparency;
  return true;
}

}  // namespace quillon
