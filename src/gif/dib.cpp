/*
 * Moves pixels between a TBitmap and uncompressed BMP data by rows. TDIBReader hands out rows of
 * the bitmap, or of a converted copy when the formats differ. TDIBWriter lays out a BMP
 * information header, for 8 bits a 256-slot colour table, and bottom-up rows on the first Row
 * call. Commit then adds the 14-byte file header and loads the file into the bitmap.
 */
#include "gif/dib.h"

#include "gif/gif_exception.h"

namespace quillon {

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = uint8_t(value);
  out[at + 1] = uint8_t(value >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  Put16(out, at, value);
  Put16(out, at + 2, value >> 16);
}

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

}  // namespace

void TDIB::CheckRow(int y, int height) {
  if (y < 0 || y >= height) throw GIFException(TGifErrorKind::ScanLineOutOfRange);
}

TDIBReader::TDIBReader(const TBitmap& bitmap, TPixelFormat format)
    : TDIB(format), bitmap_(&bitmap) {
  // Only a bitmap in another format is copied; otherwise rows come straight from the caller's
  // bitmap, which must outlive the reader.
  if (bitmap.PixelFormat() != format) {
    converted_ = bitmap;
    converted_.SetPixelFormat(format);
    bitmap_ = &converted_;
  }
}

const uint8_t* TDIBReader::Row(int y) const {
  // An empty bitmap counts as zero rows, so every y fails.
  CheckRow(y, bitmap_->IsEmpty() ? 0 : bitmap_->Height());
  return bitmap_->Row(y);
}

TDIBWriter::TDIBWriter(TBitmap& bitmap, std::span<const TRgb> palette, int height, int width,
                       TPixelFormat format)
    : TDIB(format), bitmap_(bitmap), width_(width), height_(height) {
  if (format != TPixelFormat::Pf8 && format != TPixelFormat::Pf24)
    throw GIFException(TGifErrorKind::UnsupportedPixelFormat);
  if (width <= 0 || height <= 0) throw GIFException(TGifErrorKind::InvalidImageDimensions);
  palette_.assign(palette.begin(), palette.begin() + std::min<size_t>(palette.size(), 256));
}

void TDIBWriter::Allocate() {
  const bool indexed = Format() == TPixelFormat::Pf8;
  const int bits = indexed ? 8 : 24;
  // Rows are padded to whole 32-bit words: width 5 at 24 bits is 120 bits, rounded up to 128, so
  // 16 bytes.
  stride_ = (size_t(width_) * bits + 31) / 32 * 4;
  // A BMP file image counts its size in 32 bits.
  if (stride_ * size_t(height_) > 0xFFFFFFFFu - 2048) throw TDIBOutOfMemory();
  try {
    info_.assign(kInfoHeaderSize + (indexed ? 256 * 4 : 0), 0);
    pixels_.assign(stride_ * size_t(height_), 0);
  } catch (const std::bad_alloc&) {
    info_ = {};
    pixels_ = {};
    throw TDIBOutOfMemory();
  }
  Put32(info_, 0, kInfoHeaderSize);
  Put32(info_, 4, uint32_t(width_));
  Put32(info_, 8, uint32_t(height_));
  Put16(info_, 12, 1);
  Put16(info_, 14, uint32_t(bits));
  if (indexed) {
    Put32(info_, 32, 256);
    Put32(info_, 36, uint32_t(palette_.size()));
    for (size_t i = 0; i < palette_.size(); ++i) {
      uint8_t* slot = &info_[kInfoHeaderSize + 4 * i];
      slot[0] = palette_[i].B;
      slot[1] = palette_[i].G;
      slot[2] = palette_[i].R;
    }
  }
}

uint8_t* TDIBWriter::Row(int y) {
  if (pixels_.empty()) Allocate();
  CheckRow(y, height_);
  // With height 10, y = 0 lands on stored row 9.
  return &pixels_[stride_ * size_t(height_ - 1 - y)];
}

void TDIBWriter::Commit() {
  if (pixels_.empty()) throw GIFException(TGifErrorKind::ImageHasNoDib);
  std::vector<uint8_t> file(kFileHeaderSize);
  file[0] = 'B';
  file[1] = 'M';
  const size_t total = kFileHeaderSize + info_.size() + pixels_.size();
  // The 2048-byte margin checked in Allocate keeps this total within 32 bits, as the headers add
  // at most 14 + 40 + 1024 bytes.
  Put32(file, 2, uint32_t(total));
  Put32(file, 10, uint32_t(kFileHeaderSize + info_.size()));
  file.reserve(total);
  file.insert(file.end(), info_.begin(), info_.end());
  file.insert(file.end(), pixels_.begin(), pixels_.end());
  // The buffers are freed before loading, so a second Commit fails with ImageHasNoDib unless Row
  // is called again.
  info_ = {};
  pixels_ = {};
  bitmap_.LoadFromBmp(file);
}

}  // namespace quillon
