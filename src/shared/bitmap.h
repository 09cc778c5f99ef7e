#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "shared/rgb.h"

namespace quillon {

// Pixel layouts of a raster. Values are the bits per pixel; Device stands for the display's
// own layout and is stored as 32 bits (blue, green, red, unused).
enum class TPixelFormat : uint8_t {
  Device = 0,
  Pf1 = 1,    // 8 pixels a byte, most significant bit first
  Pf4 = 4,    // 2 pixels a byte, high nibble first
  Pf8 = 8,    // one palette index a byte
  Pf15 = 15,  // little-endian 16-bit word x-R5-G5-B5
  Pf16 = 16,  // little-endian 16-bit word R5-G6-B5
  Pf24 = 24,  // blue, green, red
  Pf32 = 32,  // blue, green, red, unused
};

int BitsPerPixel(TPixelFormat format);
bool IsIndexed(TPixelFormat format);

// Raised for a BMP file image that cannot be read.
class TBitmapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A raster with rows from the top. Rows are padded to 4 bytes as in a device-independent
// bitmap. The 1-, 4- and 8-bit formats carry a palette of at most 256 entries; a bitmap that
// was never given a size has no pixel storage and is empty.
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height, TPixelFormat format = TPixelFormat::Pf24);

  int Width() const { return width_; }
  int Height() const { return height_; }
  TPixelFormat PixelFormat() const { return format_; }
  bool IsEmpty() const { return pixels_.empty(); }
  size_t Stride() const { return stride_; }

  // Changes the size; the pixels are zero-filled (content is not kept). Either side 0 drops
  // the pixel storage.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }

  // Converts the pixels to another format: to 24 or 32 bits without loss, to 8 bits by the
  // nearest colour of the halftone palette, to 1 and 4 bits by the nearest colour of a fixed
  // 2- or 16-colour palette, to 15 and 16 bits by truncating each channel.
  void SetPixelFormat(TPixelFormat format);

  const std::vector<TRgb>& Palette() const { return palette_; }
  // For indexed formats; at most 256 entries are kept.
  void SetPalette(std::vector<TRgb> palette);

  uint8_t* Row(int y);
  const uint8_t* Row(int y) const;
  std::span<const uint8_t> Bits() const { return pixels_; }

  // The colour of one pixel in any format (an index beyond the palette reads as black).
  TRgb PixelColor(int x, int y) const;
  // Stores a colour: indexed formats take the nearest palette entry.
  void SetPixelColor(int x, int y, TRgb color);

  // Draws `source` with its top-left corner at (x, y), clipped to this bitmap. Every pixel takes
  // the nearest colour this bitmap can hold (the nearest palette entry for indexed formats).
  void Draw(const TBitmap& source, int x, int y);

  // A complete BMP file image (file header, info header, colour table, bottom-up rows).
  std::vector<uint8_t> SaveToBmp() const;
  // Replaces the bitmap with the content of a BMP file image; throws TBitmapError on damage.
  void LoadFromBmp(std::span<const uint8_t> file);

  friend bool operator==(const TBitmap&, const TBitmap&) = default;

 private:
  void Allocate();

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = TPixelFormat::Pf24;
  size_t stride_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<TRgb> palette_;
};

// Bytes of one row of `width` pixels in `format`, padded to 4 bytes.
size_t RowStride(int width, TPixelFormat format);

// Index of the entry of `palette` nearest to `color` (least squared distance, lowest index on a
// tie); -1 for an empty palette.
int NearestPaletteIndex(std::span<const TRgb> palette, TRgb color);

}  // namespace quillon
