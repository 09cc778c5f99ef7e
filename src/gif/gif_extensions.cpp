/*
 * Writes a frame's extension blocks. SaveToStream writes the introducer and label, then each
 * subclass's WriteBody writes its fixed part and its data sub-blocks; application extensions split
 * their body into the 11-byte identifier and a WritePayload of their own. A graphic control
 * extension ties itself to its owner frame: the first one made becomes the frame's
 * ControlExtension, and its transparent bit is set together with the frame's HasTransparency.
 * Destroying any extension unlinks it from the frame's ExtList.
 */
#include "gif/gif_extensions.h"

#include <cstring>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"

namespace quillon {

namespace {

// Bytes as sub-blocks of at most 255 bytes, each a size byte and its bytes; nothing for no bytes.
void WriteSubBlocks(TStream& stream, const void* data, size_t count) {
  // Worked case: 600 bytes become sub-blocks of 255, 255 and 90, each after its own size byte.
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t at = 0; at < count; at += 255) {
    const size_t piece = std::min<size_t>(255, count - at);
    stream.WriteByte(uint8_t(piece));
    stream.WriteChecked(bytes + at, piece);
  }
}

// Each line as its own sub-blocks. The 0x00 terminator is the caller's.
void WriteTextBlocks(TStream& stream, const std::vector<std::string>& lines) {
  // Each line starts new sub-blocks and no separator byte is written, so an empty line leaves no
  // trace and line breaks are not kept.
  for (const std::string& line : lines) WriteSubBlocks(stream, line.data(), line.size());
}

}  // namespace

// ---- TGIFExtension ----

TGIFExtension::TGIFExtension(TGIFSubImage& owner) : TGIFItem(owner.Document()), owner_(owner) {}

// Remove hands back a pointer that owns this object; releasing it keeps the object from being
// deleted a second time while it is already being destroyed.
TGIFExtension::~TGIFExtension() {
  (void)owner_.ExtList.Remove(this).release();
}

void TGIFExtension::SaveToStream(TStream& stream) {
  stream.WriteByte(kExtensionIntroducer);
  stream.WriteByte(ExtensionLabel());
  WriteBody(stream);
}

// ---- TGIFGraphicControlExtension ----

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage& owner)
    : TGIFExtension(owner) {
  // A second graphic control extension on the same frame stays in ExtList but does not replace the
  // first as ControlExtension.
  if (!owner.ControlExtension) owner.ControlExtension = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  TGIFSubImage& frame = OwnerFrame();
  // Clears the frame's transparency whenever this extension's own bit is set.
  if (Transparent()) frame.HasTransparency = false;
  if (frame.ControlExtension == this) frame.ControlExtension = nullptr;
}

void TGIFGraphicControlExtension::MarkTransparent(bool transparent) {
  OwnerFrame().HasTransparency = transparent;
  // Bit 0 of the flags is the transparent bit.
  flags_ = uint8_t(transparent ? flags_ | 1 : flags_ & ~1);
}

void TGIFGraphicControlExtension::UseTransparentIndex(int index) {
  const int count = OwnerFrame().EffectiveColorMap().Count();
  // With no colour table at all (count 0), any index from 0 to 255 is accepted; with 16 entries,
  // index 16 warns and stores 0.
  if ((index >= count && count > 0) || index < 0 || index > 255) {
    ReportWarning(GifErrorText({TGifErrorKind::InvalidColorIndex}));
    index = 0;
  }
  transparentIndex_ = uint8_t(index);
}

void TGIFGraphicControlExtension::WriteBody(TStream& stream) const {
  // Block size 4 covers the flags, the two delay bytes and the index; the final 0 ends the block.
  stream.WriteByte(4);
  stream.WriteByte(flags_);
  stream.WriteWord(delay_);
  stream.WriteByte(transparentIndex_);
  stream.WriteByte(0);
}

// ---- TGIFTextExtension ----

void TGIFTextExtension::WriteBody(TStream& stream) const {
  // 12 is the four 2-byte position and size fields plus the four cell and colour bytes.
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

// ---- TGIFCommentExtension ----

void TGIFCommentExtension::WriteBody(TStream& stream) const {
  WriteTextBlocks(stream, Lines);
  stream.WriteByte(0);
}

// ---- TGIFApplicationExtension ----

void TGIFApplicationExtension::WriteBody(TStream& stream) const {
  // 11 is the 8 bytes of AppId plus the 3 bytes of AuthCode.
  stream.WriteByte(11);
  stream.WriteChecked(Identifier.AppId.data(), 8);
  stream.WriteChecked(Identifier.AuthCode.data(), 3);
  WritePayload(stream);
  stream.WriteByte(0);
}

// ---- TGIFAppExtNSLoop ----

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage& owner) : TGIFApplicationExtension(owner) {
  std::memcpy(Identifier.AppId.data(), "NETSCAPE", 8);
  std::memcpy(Identifier.AuthCode.data(), "2.0", 3);
}

void TGIFAppExtNSLoop::WritePayload(TStream& stream) const {
  // A 3-byte sub-block: sub-block id 1, then the loop count.
  stream.WriteByte(3);
  stream.WriteByte(1);
  stream.WriteWord(LoopCount);
  if (BufferHint != 0) {
    // A 5-byte sub-block: sub-block id 2, then the four-byte buffer hint.
    stream.WriteByte(5);
    stream.WriteByte(2);
    stream.WriteLong(BufferHint);
  }
}

// ---- TGIFUnknownAppExtension ----

void TGIFUnknownAppExtension::WritePayload(TStream& stream) const {
  // An empty block writes nothing; a block over 255 bytes is split into several sub-blocks.
  for (const TGIFBlock& block : RawBlocks)
    WriteSubBlocks(stream, block.Data.data(), block.Data.size());
}

}  // namespace quillon
