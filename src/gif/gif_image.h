#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gif/gif_color_map.h"
#include "gif/gif_exception.h"
#include "gif/gif_extensions.h"
#include "gif/gif_format.h"
#include "gif/gif_item.h"
#include "gif/gif_stream.h"
#include "gif/gif_types.h"
#include "shared/safe_replace.h"

namespace quillon {

class TBitmap;
class TNearColors;

// Runs `write` on a new file beside `fileName` that takes its name, as `publish` says, only once
// complete; a failed write leaves any existing file untouched and no new file behind. Returns the
// path the file took.
std::string WriteFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write,
                            TPublish publish = TPublish::Replace);

// The logical screen descriptor (7 bytes in a file).
struct TScreenDescriptor {
  uint16_t LogicalWidth = 0;
  uint16_t LogicalHeight = 0;
  uint8_t Flags = 0;  // bit 7 global table, 4-6 colour resolution, 3 sorted, 0-2 table size
  uint8_t BackgroundIndex = 0;
  uint8_t PixelAspect = 0;
};

// The image descriptor (10 bytes in a file).
struct TFrameDescriptor {
  uint8_t SeparatorByte = kImageSeparator;
  uint16_t Left = 0;
  uint16_t Top = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t Flags = 0;  // bit 7 local table, 6 interlaced, 5 sorted, 3-4 reserved, 0-2 table size
};

// Logical screen and global colour table.
class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImage* document) : TGIFItem(document), GlobalTable(*this) {}

  TScreenDescriptor Screen;
  TGIFGlobalColorMap GlobalTable;

  // Resets the global table and zeroes the screen descriptor.
  void Reset();
  void CopyFrom(const TGIFHeader& header);
  // Replaces the global table by a copy of `table`.
  void CopyFrom(const TGIFColorMap& table);
  // Recomputes Screen.Flags from the document's tables.
  void RefreshFlags();
  // Fails with "Unsupported GIF version" for a document without frames, before any byte.
  void SaveToStream(TStream& stream) override;
  // The same for a version (kGIF87a or kGIF89a) the caller knows, e.g. before the frames exist.
  void SaveToStream(TStream& stream, int version);
};

// One frame: position and size, a colour index per pixel (rows from the top, no padding), a local
// colour table and extension blocks.
class TGIFSubImage : public TGIFItem {
 public:
  // An empty frame of `document`; AddFrame makes the document own it.
  explicit TGIFSubImage(TGIFImage* document);
  // Unlinks the frame from its document's frame list.
  ~TGIFSubImage() override;

  TFrameDescriptor Descriptor;
  std::vector<uint8_t> Pixels;  // width x height indices; empty when the frame is empty
  TGIFLocalColorMap LocalTable;
  TGIFExtensionList ExtList;
  bool HasTransparency = false;
  // The first graphic control extension, owned by ExtList; none when absent.
  TGIFGraphicControlExtension* ControlExtension = nullptr;

  void Reset();
  bool IsEmpty() const;
  // The colour index drawn as see-through, when the frame has one.
  std::optional<uint8_t> TransparentIndex() const {
    if (!HasTransparency || !ControlExtension) return std::nullopt;
    return ControlExtension->TransparentIndex();
  }
  // The control extension's disposal; Unspecified without one.
  TDisposal Disposal() const {
    return ControlExtension ? ControlExtension->Disposal() : TDisposal::Unspecified;
  }
  int PixelBytes() const { return int(Pixels.size()); }

  int Left() const { return Descriptor.Left; }
  int Top() const { return Descriptor.Top; }
  int Width() const { return Descriptor.Width; }
  int Height() const { return Descriptor.Height; }
  void SetLeft(int left) { ChangeBounds(left, Top(), Width(), Height()); }
  void SetWidth(int width) { ChangeBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { ChangeBounds(Left(), Top(), Width(), height); }
  // Moves and sizes the frame; a new size gives zero-filled pixels and may grow the logical
  // screen (with warnings when it was already set).
  void ChangeBounds(int left, int top, int width, int height);

  // The local table when it has entries, else the global one when it has entries, else the
  // (empty) local table.
  TGIFColorMap& EffectiveColorMap();
  const TGIFColorMap& EffectiveColorMap() const;

  // Fail with "Invalid pixel coordinates" outside the frame; RowAt also with "Image is empty".
  uint8_t PixelAt(int x, int y) const;
  uint8_t* RowAt(int y);

  void AllocatePixels();
  void DropPixels() { Pixels = {}; }

  // 2 when the local table is sorted or any extension is present, else 1.
  int RequiredVersion() const override;
  void RefreshFlags();
  // Extensions, then (unless empty) descriptor, local table and image data.
  void SaveToStream(TStream& stream) override;
  // The same with the image data already made by EncodeData (from pixels of this size).
  void SaveToStream(TStream& stream, const TMemoryStream& encodedData);
  // The image data SaveToStream writes for `pixels` in place of Pixels: minimum code size,
  // data sub-blocks and terminator.
  void EncodeData(TStream& stream, std::span<const uint8_t> pixels) const;
  // The same with LZW where pixel i may be written as others[i] or an entry in `near` instead
  // (see EncodeImageData); `pixels` is left holding the indices written.
  void EncodeData(TStream& stream, std::span<uint8_t> pixels, std::span<const uint8_t> others,
                  const TNearColors* near = nullptr, std::span<const TRgb> captured = {}) const;

  // Fills the frame from a bitmap; defined with the bitmap import.
  void CopyFrom(const TBitmap& bitmap);

 private:
  // Extensions, then (unless empty) descriptor and local table.
  void SaveBlocksBeforeData(TStream& stream);
  // The minimum code size and the number of indices the image data of `pixels` may use.
  std::pair<int, int> CodeSizeAndColorCount(std::span<const uint8_t> pixels) const;
};

// Writes the trailer byte; exists only while a file is written.
class TGIFTrailer : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  void SaveToStream(TStream& stream) override;
};

class TGIFImageList : public TGIFList<TGIFSubImage> {
 public:
  using TGIFList::TGIFList;
};

// An animated GIF in memory.
class TGIFImage {
 public:
  TGIFImage();
  ~TGIFImage();
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;

  TGIFHeader Header;
  TGIFImageList Frames;
  TProgressHandler ProgressHandler;
  TWarningHandler WarningHandler;

  TReductionMode ColorReduction = TReductionMode::Netscape;
  TDitherMode DitherMode = TDitherMode::Nearest;
  int ReductionBits = 8;

  // Deletes every frame, empties the global table and sets the logical screen to 0 x 0.
  void Reset();
  bool IsEmpty() const { return Frames.Count() == 0; }
  int Width() const { return Header.Screen.LogicalWidth; }
  int Height() const { return Header.Screen.LogicalHeight; }
  // Fail when a frame would no longer fit; nothing changes then.
  void SetScreenWidth(int width);
  void SetScreenHeight(int height);

  // Appends a frame made for this document and takes it over; fails with "Object type not
  // supported for operation" for none or a frame of another document.
  int AddFrame(std::unique_ptr<TGIFSubImage> frame);
  // Imports a bitmap as a new frame; defined with the bitmap import.
  int AddFrame(const TBitmap& bitmap);

  // 1 for GIF87a, 2 for GIF89a, 0 for a document without frames.
  int Version() const;
  void SaveToStream(TStream& stream);
  // Writes the file through a temporary file beside it; a failed save leaves any existing file
  // untouched and no new file behind.
  void WriteToFile(const std::string& fileName);

  void ReportWarning(const std::string& message);
  void ReportProgress(TProgressStage stage, int percent, const std::string& message);
};

// A long operation's progress ends with exactly one end event, also when an error ends it: at
// 100 once Succeeded was called, else at 0. Reports the start too, unless told not to.
class TProgressScope {
 public:
  TProgressScope(TGIFImage* document, std::string message, bool reportStart = true)
      : document_(document), message_(std::move(message)) {
    if (reportStart) Report(TProgressStage::Start, 0);
  }
  TProgressScope(TGIFImage& document, std::string message, bool reportStart = true)
      : TProgressScope(&document, std::move(message), reportStart) {}
  ~TProgressScope() { Report(TProgressStage::End, succeeded_ ? 100 : 0); }
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;

  void Report(TProgressStage stage, int percent) {
    if (document_) document_->ReportProgress(stage, percent, message_);
  }
  void Succeeded() { succeeded_ = true; }

 private:
  TGIFImage* document_;
  std::string message_;
  bool succeeded_ = false;
};

}  // namespace quillon
