#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "shared/bitmap.h"

namespace quillon {

// Running out of memory for an image's pixels.
class TDIBOutOfMemory : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "Failed to allocate memory for GIF DIB"; }
};

// Row access to a bitmap in one pixel format.
class TDIB {
 public:
  TPixelFormat Format() const { return format_; }

 protected:
  explicit TDIB(TPixelFormat format) : format_(format) {}
  // Fails with "Scan line index out of range" unless 0 <= y < height.
  static void CheckRow(int y, int height);

 private:
  TPixelFormat format_;
};

// Reads a bitmap's rows in a given format; a bitmap in another format is read from a converted
// copy, so the bitmap itself is never changed.
class TDIBReader : public TDIB {
 public:
  TDIBReader(const TBitmap& bitmap, TPixelFormat format);
  const uint8_t* Row(int y) const;
  // The bitmap in the reader's format.
  const TBitmap& Bitmap() const { return *bitmap_; }
  int Width() const { return bitmap_->Width(); }
  int Height() const { return bitmap_->Height(); }

 private:
  TBitmap converted_;
  const TBitmap* bitmap_;
};

// Builds a new 8- or 24-bit image row by row in a device-independent layout (rows bottom up)
// and gives it to the bitmap on Commit. Without Commit the bitmap is left as it was.
class TDIBWriter : public TDIB {
 public:
  // Fails with "Unsupported PixelFormat" for formats other than 8 and 24 bits, and with
  // "Invalid image dimensions" for a zero side. Nothing is allocated before the first row.
  TDIBWriter(TBitmap& bitmap, std::span<const TRgb> palette, int height, int width,
             TPixelFormat format);

  // A writable row (0 = top). The first call allocates the image, failing with
  // TDIBOutOfMemory ("Failed to allocate memory for GIF DIB").
  uint8_t* Row(int y);
  // Loads the image into the bitmap and frees the buffers; fails with "Image has no DIB" when
  // no row was ever asked for.
  void Commit();

 private:
  void Allocate();

  TBitmap& bitmap_;
  std::vector<TRgb> palette_;
  int width_;
  int height_;
  size_t stride_ = 0;
  std::vector<uint8_t> info_;    // BMP information header and colour table
  std::vector<uint8_t> pixels_;  // bottom row first
};

}  // namespace quillon
