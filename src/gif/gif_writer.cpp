// The GIF file form of a document: block order, block layouts, version and flag rules.
#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "gif/gif_encoder.h"
#include "gif/gif_image.h"
#include "shared/safe_replace.h"

namespace quillon {

namespace {

// Largest IndexBits among the global table and every frame's local table.
int LargestIndexBits(const TGIFImage& document) {
  // This starts from the global table, so a document with no frames still yields a value. The
  // result feeds both the header's colour resolution and the code width of frames that use the
  // global table.
  int bits = document.Header.GlobalTable.IndexBits();
  for (const TGIFSubImage* frame : document.Frames)
    bits = std::max(bits, frame->LocalTable.IndexBits());
  return bits;
}

}  // namespace

void TGIFHeader::RefreshFlags() {
  // Without a document, only the global table counts.
  const int largest = Document() ? LargestIndexBits(*Document()) : GlobalTable.IndexBits();
  // The colour resolution field holds bits minus one in three bits: a largest of 8 gives 7, which
  // is placed at bits 4-6.
  const int resolution = (largest - 1) & 7;
  uint8_t flags = uint8_t(resolution << 4);
  // With a global table, bit 7 marks that it is present, bit 3 that it is sorted, and bits 0-2
  // hold its IndexBits minus one. Without one, bits 0-2 repeat the resolution.
  if (GlobalTable.Count() > 0) {
    flags |= 0x80;
    if (GlobalTable.Sorted()) flags |= 0x08;
    flags |= uint8_t(GlobalTable.IndexBits() - 1);
  } else {
    flags |= uint8_t(resolution);
  }
  Screen.Flags = flags;
}

void TGIFHeader::SaveToStream(TStream& stream) {
  SaveToStream(stream, Document() ? Document()->Version() : 0);
}

void TGIFHeader::SaveToStream(TStream& stream, int version) {
  // This is checked before anything is written, so an unsupported version leaves the stream
  // untouched; a document with no frames reports version 0 and fails here.
  if (version != kGIF87a && version != kGIF89a)
    throw GIFException(TGifErrorKind::UnsupportedVersion);
  // The flags are rebuilt from the current tables just before writing, and the table-present bit
  // they set decides below whether the global table follows.
  RefreshFlags();
  // The literal has a terminating zero, but only the six signature bytes are written.
  stream.WriteChecked(version == kGIF87a ? "GIF87a" : "GIF89a", 6);
  stream.WriteWord(Screen.LogicalWidth);
  stream.WriteWord(Screen.LogicalHeight);
  stream.WriteByte(Screen.Flags);
  stream.WriteByte(Screen.BackgroundIndex);
  stream.WriteByte(Screen.PixelAspect);
  if (Screen.Flags & 0x80) GlobalTable.SaveToStream(stream);
}

void TGIFSubImage::RefreshFlags() {
  if (LocalTable.Count() > 0) {
    // Bit 7 marks a local table, bit 5 that it is sorted, and bits 0-2 hold its IndexBits minus
    // one.
    Descriptor.Flags =
        uint8_t(0x80 | (LocalTable.Sorted() ? 0x20 : 0) | (LocalTable.IndexBits() - 1));
  } else {
    // Without a local table, mask 0x58 clears the table bits and the size bits and keeps only bits
    // 6, 4 and 3.
    Descriptor.Flags &= 0x58;
  }
}

void TGIFSubImage::SaveToStream(TStream& stream) {
  SaveBlocksBeforeData(stream);
  // An empty frame writes only its extensions, with no descriptor and no image data.
  if (!IsEmpty()) EncodeData(stream, Pixels);
}

void TGIFSubImage::SaveToStream(TStream& stream, const TMemoryStream& encodedData) {
  SaveBlocksBeforeData(stream);
  // Image data encoded earlier is copied as it is after the descriptor and local table.
  if (!IsEmpty()) stream.WriteChecked(encodedData.Data().data(), encodedData.Size());
}

void TGIFSubImage::SaveBlocksBeforeData(TStream& stream) {
  // Extensions come before the descriptor, and they are written even for an empty frame.
  ExtList.SaveToStream(stream);
  if (IsEmpty()) return;
  RefreshFlags();
  stream.WriteByte(Descriptor.SeparatorByte);
  stream.WriteWord(Descriptor.Left);
  stream.WriteWord(Descriptor.Top);
  stream.WriteWord(Descriptor.Width);
  stream.WriteWord(Descriptor.Height);
  stream.WriteByte(Descriptor.Flags);
  LocalTable.SaveToStream(stream);
}

// A frame in the global table codes in the width its largest index needs, not the table's: the
// codes of a frame that writes only the first few entries start that much narrower. Choices
// beyond that width are not taken.
std::pair<int, int> TGIFSubImage::CodeSizeAndColorCount(std::span<const uint8_t> pixels) const {
  // A frame with a local table codes in that table's width and colour count.
  if (LocalTable.Count() > 0) return {LocalTable.IndexBits(), LocalTable.Count()};
  const int tableBits = Document() ? LargestIndexBits(*Document()) : 0;
  // Example: with pixels up to 5, bit_width gives 3, so against tableBits 8 the frame codes in 3
  // bits with 8 colours. The max with 1 keeps at least 1 bit when every pixel is 0. Without a
  // document, tableBits is 0, which gives 0 bits and one colour.
  const int largest = pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end());
  const int needed = std::bit_width(unsigned(largest));
  const int bits = std::min(tableBits, std::max(needed, 1));
  return {bits, 1 << bits};
}

void TGIFSubImage::EncodeData(TStream& stream, std::span<const uint8_t> pixels) const {
  const auto [bits, colorCount] = CodeSizeAndColorCount(pixels);
  EncodeImageData(stream, bits, colorCount, pixels, Width(), Height());
}

void TGIFSubImage::EncodeData(TStream& stream, std::span<uint8_t> pixels,
                              std::span<const uint8_t> others, const TNearColors* near,
                              std::span<const TRgb> captured) const {
  const auto [bits, colorCount] = CodeSizeAndColorCount(pixels);
  EncodeImageData(stream, bits, colorCount, pixels, others, Width(), Height(), near, captured);
}

int TGIFImage::Version() const {
  // This finds the highest version any frame requires and stops scanning at the first frame that
  // needs 89a; with no frames it returns 0.
  int version = 0;
  for (const TGIFSubImage* frame : Frames) {
    version = std::max(version, frame->RequiredVersion());
    if (version >= kGIF89a) break;
  }
  return version;
}

void TGIFImage::SaveToStream(TStream& stream) {
  // The scope brackets the save's progress reports, and Succeeded at the end marks the save as
  // complete.
  TProgressScope progress(*this, gif_progress::kSaving);
  const int count = Frames.Count();
  // This is checked before the header, so a document without frames writes nothing at all.
  if (count == 0) throw GIFException(TGifErrorKind::NoFrames);
  Header.SaveToStream(stream);
  for (int i = 0; i < count; ++i) {
    try {
      Frames[i]->SaveToStream(stream);
    } catch (const GIFException& error) {
      // The error is rethrown with the failing frame's index attached.
      throw error.AtFrame(i);
    }
    // Example: after frame 3 of 4, this reports 75 percent.
    ReportProgress(TProgressStage::Running, RoundedPercent(i + 1, count), gif_progress::kSaving);
  }
  // The trailer is written only after every frame has been written.
  TGIFTrailer(this).SaveToStream(stream);
  progress.Succeeded();
}

namespace {

// The file through the core's safe replace, its bytes gathered into large writes.
class TSafeFileStream : public TStream {
 public:
  TSafeFileStream(const std::string& target, TPublish publish) : file_(target, publish) {
    // A file that cannot be opened is reported with the target name in the error.
    if (!file_.Opened()) throw GIFException(TGifErrorKind::CannotCreateFile, -1, target);
    buffer_.reserve(kBufferSize);
  }

  size_t Write(const void* data, size_t count) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + count);
    // Bytes collect in the buffer until it holds 64 KiB, and then they go to the file in one
    // write.
    if (buffer_.size() >= kBufferSize) Drain();
    // This always reports every byte as taken; a failed file write throws from Drain instead of
    // returning a short count.
    return count;
  }

  // Writes what is left and gives the file its name; returns that name.
  std::string Commit() {
    // Any bytes still buffered must reach the file before Commit gives it its name.
    Drain();
    if (!file_.Commit()) throw GIFException(TGifErrorKind::FileSystem, -1, file_.Failure());
    return file_.Target();
  }

 private:
  static constexpr size_t kBufferSize = 1 << 16;

  // A failed write tells the system's reason ("No space left on device").
  void Drain() {
    const bool written = file_.Write(buffer_.data(), buffer_.size());
    // The buffer is cleared before the failure check, so failed bytes are not written again.
    buffer_.clear();
    if (!written) throw GIFException(TGifErrorKind::FileSystem, -1, file_.Failure());
  }

  TSafeReplace file_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

std::string WriteFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write,
                            TPublish publish) {
  // If `write` throws, Commit is never reached, and the file is not given its name.
  TSafeFileStream file(fileName, publish);
  write(file);
  return file.Commit();
}

void TGIFImage::WriteToFile(const std::string& fileName) {
  WriteFileSafely(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

}  // namespace quillon
