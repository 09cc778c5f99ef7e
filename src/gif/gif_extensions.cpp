#include "gif/gif_extensions.h"

#include <cstring>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"

namespace quillon {

namespace {

uint8_t ReadByteOr(TMemoryStream& stream, const char* message) {
  uint8_t value;
  if (!stream.ReadByte(value)) throw GIFException(message);
  return value;
}

void ReadExactly(TMemoryStream& stream, void* data, size_t count) {
  if (stream.Read(data, count) != count) throw GIFException(gif_messages::kPrematureEnd);
}

void Skip(TMemoryStream& stream, size_t count) {
  stream.Seek(stream.Position() + count);
}

// Bytes as sub-blocks of at most 255 bytes, each a size byte and its bytes; nothing for no bytes.
void WriteSubBlocks(TStream& stream, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t at = 0; at < count; at += 255) {
    const size_t piece = std::min<size_t>(255, count - at);
    stream.WriteByte(uint8_t(piece));
    stream.WriteChecked(bytes + at, piece);
  }
}

// Each line as its own sub-blocks. The 0x00 terminator is the caller's.
void WriteTextBlocks(TStream& stream, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) WriteSubBlocks(stream, line.data(), line.size());
}

// Every sub-block up to a 0 size byte (or the end of the data) becomes one line.
std::vector<std::string> ReadTextBlocks(TMemoryStream& stream) {
  std::vector<std::string> lines;
  uint8_t size;
  while (stream.ReadByte(size) && size != 0) {
    std::string line(size, '\0');
    ReadExactly(stream, line.data(), size);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

// ---- TGIFExtension ----

TGIFExtension::TGIFExtension(TGIFSubImage& owner) : TGIFItem(owner.Document()), owner_(owner) {}

TGIFExtension::~TGIFExtension() {
  (void)owner_.ExtList.Remove(this).release();
}

void TGIFExtension::SaveToStream(TStream& stream) {
  stream.WriteByte(kExtensionIntroducer);
  stream.WriteByte(ExtensionLabel());
  WriteBody(stream);
}

void TGIFExtension::LoadFromStream(TMemoryStream& stream) {
  uint8_t start[2];
  ReadExactly(stream, start, 2);
  if (start[0] != kExtensionIntroducer) throw GIFException(gif_messages::kInvalidIntroducer);
  if (start[1] != ExtensionLabel()) throw GIFException(gif_messages::kLabelMismatch);
  ReadBody(stream);
}

// ---- TGIFGraphicControlExtension ----

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage& owner)
    : TGIFExtension(owner) {
  if (!owner.ControlExtension) owner.ControlExtension = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  TGIFSubImage& frame = OwnerFrame();
  if (Transparent()) frame.HasTransparency = false;
  if (frame.ControlExtension == this) frame.ControlExtension = nullptr;
}

void TGIFGraphicControlExtension::MarkTransparent(bool transparent) {
  OwnerFrame().HasTransparency = transparent;
  flags_ = uint8_t(transparent ? flags_ | 1 : flags_ & ~1);
}

void TGIFGraphicControlExtension::UseTransparentIndex(int index) {
  const int count = OwnerFrame().EffectiveColorMap().Count();
  if ((index >= count && count > 0) || index < 0 || index > 255) {
    ReportWarning(gif_messages::kInvalidColorIndex);
    index = 0;
  }
  transparentIndex_ = uint8_t(index);
}

void TGIFGraphicControlExtension::WriteBody(TStream& stream) const {
  stream.WriteByte(4);
  stream.WriteByte(flags_);
  stream.WriteWord(delay_);
  stream.WriteByte(transparentIndex_);
  stream.WriteByte(0);
}

void TGIFGraphicControlExtension::ReadBody(TMemoryStream& stream) {
  uint8_t rec[6];
  if (stream.Read(rec, 6) != 6) {
    ReportWarning(gif_messages::kPrematureEnd);
    return;
  }
  flags_ = rec[1];
  delay_ = uint16_t(rec[2] | (rec[3] << 8));
  transparentIndex_ = rec[4];
  if (Transparent()) OwnerFrame().HasTransparency = true;
}

// ---- TGIFTextExtension ----

void TGIFTextExtension::WriteBody(TStream& stream) const {
  stream.WriteByte(12);
  stream.WriteWord(Rec.Left);
  stream.WriteWord(Rec.Top);
  stream.WriteWord(Rec.Width);
  stream.WriteWord(Rec.Height);
  const uint8_t cells[4] = {Rec.CellWidth, Rec.CellHeight, Rec.ForegroundIndex,
                            Rec.BackgroundIndex};
  stream.WriteChecked(cells, 4);
  WriteTextBlocks(stream, Lines);
  stream.WriteByte(0);
}

void TGIFTextExtension::ReadBody(TMemoryStream& stream) {
  uint8_t rec[13];
  ReadExactly(stream, rec, 13);
  auto word = [&](int at) { return uint16_t(rec[at] | (rec[at + 1] << 8)); };
  Rec = {word(1), word(3), word(5), word(7), rec[9], rec[10], rec[11], rec[12]};
  Lines = ReadTextBlocks(stream);
}

// ---- TGIFCommentExtension ----

void TGIFCommentExtension::WriteBody(TStream& stream) const {
  WriteTextBlocks(stream, Lines);
  stream.WriteByte(0);
}

void TGIFCommentExtension::ReadBody(TMemoryStream& stream) {
  Lines.clear();
  Lines = ReadTextBlocks(stream);
}

// ---- TGIFApplicationExtension ----

void TGIFApplicationExtension::WriteBody(TStream& stream) const {
  stream.WriteByte(11);
  stream.WriteChecked(Identifier.AppId.data(), 8);
  stream.WriteChecked(Identifier.AuthCode.data(), 3);
  WritePayload(stream);
  stream.WriteByte(0);
}

void TGIFApplicationExtension::ReadBody(TMemoryStream& stream) {
  const uint8_t size = ReadByteOr(stream, gif_messages::kPrematureEnd);
  if (size < 10) throw GIFException(gif_messages::kUnsupportedAppBlockSize);
  uint8_t id[11] = {};
  ReadExactly(stream, id, size == 10 ? 10 : 11);
  if (size > 11) Skip(stream, size - 11u);
  std::memcpy(Identifier.AppId.data(), id, 8);
  std::memcpy(Identifier.AuthCode.data(), id + 8, 3);
  ReadPayload(stream);
}

// ---- TGIFAppExtNSLoop ----

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage& owner) : TGIFApplicationExtension(owner) {
  std::memcpy(Identifier.AppId.data(), "NETSCAPE", 8);
  std::memcpy(Identifier.AuthCode.data(), "2.0", 3);
}

void TGIFAppExtNSLoop::WritePayload(TStream& stream) const {
  stream.WriteByte(3);
  stream.WriteByte(1);
  stream.WriteWord(LoopCount);
  if (BufferHint != 0) {
    stream.WriteByte(5);
    stream.WriteByte(2);
    stream.WriteLong(BufferHint);
  }
}

void TGIFAppExtNSLoop::ReadPayload(TMemoryStream& stream) {
  uint8_t size;
  while (stream.ReadByte(size) && size != 0) {
    const uint8_t id = ReadByteOr(stream, gif_messages::kPrematureEnd);
    if ((id & 7) == 1) {
      if (size < 3) throw GIFException(gif_messages::kInvalidGifData);
      uint8_t count[2];
      ReadExactly(stream, count, 2);
      LoopCount = uint16_t(count[0] | (count[1] << 8));
      Skip(stream, size - 3u);
    } else if ((id & 7) == 2) {
      if (size < 5) throw GIFException(gif_messages::kInvalidGifData);
      uint8_t hint[4];
      ReadExactly(stream, hint, 4);
      BufferHint = uint32_t(hint[0]) | uint32_t(hint[1]) << 8 | uint32_t(hint[2]) << 16 |
                   uint32_t(hint[3]) << 24;
      Skip(stream, size - 5u);
    } else {
      Skip(stream, size - 1u);
    }
  }
}

// ---- TGIFUnknownAppExtension ----

void TGIFUnknownAppExtension::WritePayload(TStream& stream) const {
  for (const TGIFBlock& block : RawBlocks)
    WriteSubBlocks(stream, block.Data.data(), block.Data.size());
}

void TGIFUnknownAppExtension::ReadPayload(TMemoryStream& stream) {
  RawBlocks.clear();
  uint8_t size;
  while (stream.ReadByte(size) && size != 0) {
    TGIFBlock block;
    block.Data.resize(size);
    ReadExactly(stream, block.Data.data(), size);
    RawBlocks.push_back(std::move(block));
  }
}

}  // namespace quillon
