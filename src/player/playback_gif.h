#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gif/gif_format.h"
#include "shared/bitmap.h"
#include "shared/gif_error.h"
#include "shared/rgb.h"

namespace quillon {

// A colour table as read from a file: `Count` entries are valid (0 when the file has none).
struct TColorTable {
  int Count = 0;
  TRgb Entries[256] = {};
};

// One byte per pixel, rows from the top: 1 where the point is see-through, 0 where it is covered.
class TFrameMask {
 public:
  TFrameMask() = default;
  TFrameMask(int width, int height, bool set);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsEmpty() const { return bits_.empty(); }
  size_t Bytes() const { return bits_.size(); }
  bool Get(int x, int y) const { return bits_[size_t(y) * size_t(width_) + size_t(x)] != 0; }
  uint8_t* Row(int y) { return bits_.data() + size_t(y) * size_t(width_); }
  const uint8_t* Row(int y) const { return bits_.data() + size_t(y) * size_t(width_); }
  bool AnySet() const;
  // Sets or clears every point of a rectangle, clipped to the mask.
  void Fill(int left, int top, int width, int height, bool set);

  friend bool operator==(const TFrameMask&, const TFrameMask&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> bits_;
};

// The colour of a file without a global table when its background colour is asked for.
inline constexpr uint32_t kNoColor = 0x1FFFFFFF;

// Largest logical screen the player composes: 2^25 points (8K UHD fits). A file with frames on
// a larger screen is refused rather than allocating gigabytes.
inline constexpr int64_t kMaxCanvasPixels = int64_t(1) << 25;

// Bytes of decoded frames a file keeps for reuse unless told otherwise.
inline constexpr size_t kDefaultDecodedBudget = size_t(192) << 20;

class TPlaybackGif;

// One image block of a file. The compressed data is kept and decoded on first use. Only the part
// of the frame that lies on the logical screen is decoded: nothing outside it is ever shown.
class TPlaybackFrame {
 public:
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Interlaced = false;
  // The local table, or the global one (shared with the file, not copied per frame).
  std::shared_ptr<const TColorTable> FrameColors;
  int TableBits = 0;
  int DelayMs = 0;
  TDisposal Disposal = TDisposal::Unspecified;
  int TransparentSlot = -1;
  bool HasTransparency = false;

  // LZW minimum code size and the data sub-blocks with their length bytes, as stored in the file.
  std::span<const uint8_t> CodeData() const;

  // Decoded parts; IsDecoded() tells whether they are held now (TPlaybackGif::FrameImage builds
  // them, and drops them again to stay within its budget).
  bool IsDecoded() const { return decoded_; }
  // The decoded image of the visible part, placed at (ImageLeft, ImageTop) on the screen: 8-bit
  // colour indices with the frame's palette (a third of the memory of 24-bit pixels; colours are
  // looked up when the frame is drawn).
  const TBitmap& Image() const { return image_; }
  int ImageLeft() const { return imageLeft_; }
  int ImageTop() const { return imageTop_; }
  // Built when masks are wanted and the frame has a transparent slot; same size as Image().
  bool HasMask() const { return hasMask_; }
  const TFrameMask& Mask() const { return mask_; }
  // At least one pixel of the frame is transparent; known once the frame was first decoded.
  bool MaskUsed() const { return maskUsed_; }

 private:
  friend class TPlaybackGif;
  std::shared_ptr<const std::vector<uint8_t>> file_;
  size_t codeOffset_ = 0;
  size_t codeSize_ = 0;
  bool decoded_ = false;
  TBitmap image_;
  int imageLeft_ = 0, imageTop_ = 0;
  bool hasMask_ = false;
  TFrameMask mask_;
  bool maskUsed_ = false;
  // While decoded: its place in the file's order of use, and the bytes it holds.
  std::list<TPlaybackFrame*>::iterator use_;
  size_t heldBytes_ = 0;
};

// The player's own parsed GIF file with lazily decoded frames.
class TPlaybackGif {
 public:
  int CanvasWidth = 0;
  int CanvasHeight = 0;
  std::shared_ptr<const TColorTable> GlobalColors = std::make_shared<TColorTable>();
  int BackgroundIndex = 0;
  uint32_t BackColor = kNoColor;  // 0x00BBGGRR, or kNoColor
  std::vector<std::unique_ptr<TPlaybackFrame>> FrameList;
  int CurrentIndex = -1;
  bool UseMasks = false;
  bool FirstHasTransparency = false;
  // Bytes of decoded frames kept for reuse: beyond it the least recently used are dropped, to be
  // decoded again when needed. The frame in use is kept whatever its size.
  size_t DecodedBudget = kDefaultDecodedBudget;

  // Reads a GIF87a/GIF89a file. An empty file gives true with no frames. On failure the object
  // is reset and Error() says why.
  bool ParseGif(const std::string& fileName);
  // The same from bytes in memory.
  bool ParseGifData(std::vector<uint8_t> bytes);
  // Why the last parse failed, or where a successful one stopped at a byte it did not expect
  // (the frames before it are kept, the error's frame is the one that byte stands in for); kind
  // None otherwise.
  const TGifError& Error() const { return error_; }

  void Reset();

  int FrameCount() const { return int(FrameList.size()); }
  // nullptr for an index outside 0 .. FrameCount() - 1.
  TPlaybackFrame* Frame(int index) const;
  // Decodes the frame when it is not held and returns its image, valid until the next frame is
  // decoded.
  const TBitmap& FrameImage(TPlaybackFrame& frame) const;
  // Draws the frame's image onto `target` at screen position (x + ImageLeft - Left, ...), i.e.
  // with the frame's top-left at (x, y); through its mask when it has one.
  void DrawFrame(TPlaybackFrame& frame, TBitmap& target, int x, int y) const;

  // BackColor as a colour; the no-colour value shows as black.
  TRgb BackgroundRgb() const;

  // The bytes the decoded frames hold now.
  size_t DecodedBytes() const { return decodedBytes_; }

 private:
  void DecodeFrame(TPlaybackFrame& frame) const;
  // Counts a frame just decoded and drops the least recently used others beyond the budget.
  void Hold(TPlaybackFrame& frame) const;
  void Drop(TPlaybackFrame& frame) const;
  void NoteStop(int byte, size_t offset);
  TGifError error_;
  // The decoded frames, least recently used first: a cache, so changed by const reads.
  mutable std::list<TPlaybackFrame*> used_;
  mutable size_t decodedBytes_ = 0;
};

// Draws `picture` onto `target` at (x, y), clipped; where `mask` is set the target stays as it is.
// The picture is 24-bit or 8-bit with a palette, the target 24-bit; the mask, when given, has the
// picture's size.
void DrawThroughMask(const TBitmap& picture, const TFrameMask* mask, TBitmap& target, int x, int y);

// Fills a rectangle of a 24-bit bitmap, clipped.
void FillRect(TBitmap& target, int left, int top, int width, int height, TRgb color);

}  // namespace quillon
