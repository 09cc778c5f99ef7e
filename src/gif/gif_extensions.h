#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_format.h"
#include "gif/gif_item.h"
#include "gif/gif_stream.h"

namespace quillon {

class TGIFSubImage;

// An extension block of a frame. It is created for its owner frame and appended to the frame's
// ExtList by its creator; destroying it unlinks it from that list.
class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFSubImage& owner);
  ~TGIFExtension() override;

  TGIFSubImage& OwnerFrame() const { return owner_; }
  int RequiredVersion() const override { return 2; }
  virtual uint8_t ExtensionLabel() const = 0;

  // 0x21, the label, then the block's own bytes.
  void SaveToStream(TStream& stream) override;

 protected:
  virtual void WriteBody(TStream& stream) const = 0;

 private:
  TGIFSubImage& owner_;
};

// Delay, disposal and transparency of a frame. The first one created for a frame becomes the
// frame's ControlExtension.
class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  explicit TGIFGraphicControlExtension(TGIFSubImage& owner);
  ~TGIFGraphicControlExtension() override;

  uint8_t ExtensionLabel() const override { return kGraphicControlLabel; }

  uint8_t Flags() const { return flags_; }
  uint16_t Delay() const { return delay_; }  // hundredths of a second
  void SetDelay(uint16_t delay) { delay_ = delay; }
  TDisposal Disposal() const { return DisposalOfFlags(flags_); }
  void ChangeDisposal(TDisposal disposal) {
    flags_ = uint8_t((flags_ & ~0x1C) | ((int(disposal) * 4) & 0x1C));
  }
  void SetUserInput(bool on) { flags_ = uint8_t(on ? flags_ | 2 : flags_ & ~2); }
  bool Transparent() const { return flags_ & 1; }
  uint8_t TransparentIndex() const { return transparentIndex_; }

  // Sets the frame's HasTransparency and the transparent bit.
  void MarkTransparent(bool transparent);
  // An index beyond a non-empty effective table warns "Invalid color index" and stores 0.
  void UseTransparentIndex(int index);

 protected:
  void WriteBody(TStream& stream) const override;

 private:
  uint8_t flags_ = 0;
  uint16_t delay_ = 0;
  uint8_t transparentIndex_ = 0;
};

// The fixed part of a plain text block.
struct TPlainTextRec {
  uint16_t Left = 0;
  uint16_t Top = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t CellWidth = 0;
  uint8_t CellHeight = 0;
  uint8_t ForegroundIndex = 0;
  uint8_t BackgroundIndex = 0;
};

// Lines of text are written as sub-blocks of at most 255 bytes; a long line reads back as several.
class TGIFTextExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  uint8_t ExtensionLabel() const override { return kPlainTextLabel; }

  TPlainTextRec Rec;
  std::vector<std::string> Lines;

 protected:
  void WriteBody(TStream& stream) const override;
};

class TGIFCommentExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  uint8_t ExtensionLabel() const override { return kCommentLabel; }

  std::vector<std::string> Lines;

 protected:
  void WriteBody(TStream& stream) const override;
};

// The 11-byte identifier of an application extension.
struct TAppIdentifierRec {
  std::array<uint8_t, 8> AppId{};
  std::array<uint8_t, 3> AuthCode{};
  friend bool operator==(const TAppIdentifierRec&, const TAppIdentifierRec&) = default;
};

class TGIFApplicationExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  uint8_t ExtensionLabel() const override { return kApplicationLabel; }

  TAppIdentifierRec Identifier;

 protected:
  void WriteBody(TStream& stream) const override;
  // The sub-blocks after the identifier, closed by 0x00.
  virtual void WritePayload(TStream& stream) const = 0;
};

// "NETSCAPE2.0": how often the animation repeats.
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  explicit TGIFAppExtNSLoop(TGIFSubImage& owner);

  uint16_t LoopCount = 0;   // 0 repeats for ever
  uint32_t BufferHint = 0;  // 0 is not written

 protected:
  void WritePayload(TStream& stream) const override;
};

// One raw sub-block: 1..255 data bytes.
struct TGIFBlock {
  std::vector<uint8_t> Data;
};

// Any other application, kept as its raw sub-blocks.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  using TGIFApplicationExtension::TGIFApplicationExtension;

  std::vector<TGIFBlock> RawBlocks;

 protected:
  void WritePayload(TStream& stream) const override;
};

// A frame's extensions, in file order.
class TGIFExtensionList : public TGIFList<TGIFExtension> {
 public:
  using TGIFList::TGIFList;
};

}  // namespace quillon
