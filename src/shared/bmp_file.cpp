// BMP file images of a TBitmap: what the clipboard, the frame export and the colour reduction
// exchange.
#include <cstring>
#include <limits>

#include "shared/bitmap.h"

namespace quillon {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;
constexpr int kMaxSide = 1 << 16;

// Put16 and Put32 write little-endian values into a buffer already sized for them; Get16 and Get32
// read them back the same way.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

uint32_t Get16(std::span<const uint8_t> in, size_t at) {
  return in[at] | (in[at + 1] << 8);
}

uint32_t Get32(std::span<const uint8_t> in, size_t at) {
  return uint32_t(in[at]) | (uint32_t(in[at + 1]) << 8) | (uint32_t(in[at + 2]) << 16) |
         (uint32_t(in[at + 3]) << 24);
}

}  // namespace

// The output is sized once for headers, masks, colour table and pixels, so every write lands
// inside it; for 8 bits with 256 entries the pixels start at 14 + 40 + 1024 = 1078.
std::vector<uint8_t> TBitmap::SaveToBmp() const {
  const int bits = BitsPerPixel(format_);
  // Only 16-bit R5-G6-B5 needs the three channel masks (12 bytes); 15 bits is written as plain
  // 16-bit, which LoadFromBmp reads back as Pf15.
  const bool masks = format_ == TPixelFormat::Pf16;
  const size_t colors = IsIndexed(format_) ? palette_.size() : 0;
  const size_t offset = kFileHeaderSize + kInfoHeaderSize + (masks ? 12 : 0) + 4 * colors;
  const size_t imageSize = pixels_.size();
  std::vector<uint8_t> out(offset + imageSize, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, uint32_t(out.size()));
  Put32(out, 10, uint32_t(offset));
  Put32(out, 14, uint32_t(kInfoHeaderSize));
  Put32(out, 18, uint32_t(width_));
  // A positive height marks the rows as bottom-up, which the copy at the end produces.
  Put32(out, 22, uint32_t(height_));
  Put16(out, 26, 1);
  Put16(out, 28, uint32_t(bits == 15 ? 16 : bits));
  Put32(out, 30, masks ? kBitFields : kRgb);
  Put32(out, 34, uint32_t(imageSize));
  Put32(out, 38, 3780);  // 96 dpi
  Put32(out, 42, 3780);
  Put32(out, 46, uint32_t(colors));
  size_t at = kFileHeaderSize + kInfoHeaderSize;
  if (masks) {
    Put32(out, at, 0xF800);
    Put32(out, at + 4, 0x07E0);
    Put32(out, at + 8, 0x001F);
    at += 12;
  }
  for (const TRgb& c : palette_) {
    // A palette on a non-indexed format is not written, matching the zero colour count in the
    // header.
    if (!IsIndexed(format_)) break;
    out[at] = c.B;
    out[at + 1] = c.G;
    out[at + 2] = c.R;
    at += 4;
  }
  // Row y goes to file row height - 1 - y: with a height of 3, the top row is stored last.
  for (int y = 0; y < height_; ++y)
    std::memcpy(out.data() + offset + stride_ * size_t(height_ - 1 - y), Row(y), stride_);
  return out;
}

// The result is built in a separate bitmap and moved in only at the end, so a throw leaves this
// bitmap as it was.
void TBitmap::LoadFromBmp(std::span<const uint8_t> file) {
  // 26 bytes hold the file header and the smallest info header, the 12-byte core one.
  if (file.size() < kFileHeaderSize + 12 || file[0] != 'B' || file[1] != 'M')
    throw TBitmapError("not a BMP file image");
  const uint32_t pixelOffset = Get32(file, 10);
  const uint32_t infoSize = Get32(file, 14);
  // Only the 12-byte core header and headers of 40 bytes or more are read; the longer ones keep
  // the fields read below at the same offsets.
  if (infoSize != 12 && infoSize < kInfoHeaderSize) throw TBitmapError("unknown BMP header");
  if (file.size() < kFileHeaderSize + infoSize) throw TBitmapError("truncated BMP header");

  const size_t info = kFileHeaderSize;
  int64_t width, height;
  uint32_t bits, compression = kRgb, colorsUsed = 0;
  size_t paletteEntrySize = 4;
  // The core header has 16-bit sides, no compression or colour count, and 3-byte palette entries.
  if (infoSize == 12) {  // OS/2 core header
    width = Get16(file, info + 4);
    height = int16_t(Get16(file, info + 6));
    bits = Get16(file, info + 10);
    paletteEntrySize = 3;
  } else {
    width = int32_t(Get32(file, info + 4));
    height = int32_t(Get32(file, info + 8));
    bits = Get16(file, info + 14);
    compression = Get32(file, info + 16);
    colorsUsed = Get32(file, info + 32);
  }
  // A negative height means the rows are stored from the top; the check below then caps each side
  // at 65536 pixels.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    throw TBitmapError("BMP size out of range");

  TPixelFormat format;
  switch (bits) {
    case 1:
      format = TPixelFormat::Pf1;
      break;
    case 4:
      format = TPixelFormat::Pf4;
      break;
    case 8:
      format = TPixelFormat::Pf8;
      break;
    // Plain 16-bit pixels are x-R5-G5-B5; the channel masks below may turn them into Pf16.
    case 16:
      format = TPixelFormat::Pf15;
      break;
    case 24:
      format = TPixelFormat::Pf24;
      break;
    case 32:
      format = TPixelFormat::Pf32;
      break;
    default:
      throw TBitmapError("unsupported BMP depth");
  }
  // Only the mask sets for 5-6-5 and 5-5-5 at 16 bits and 8-8-8 at 32 bits are accepted; any other
  // set throws.
  if (compression == kBitFields) {
    size_t masksAt = info + kInfoHeaderSize;
    if (infoSize > kInfoHeaderSize) masksAt = info + 40;  // V4/V5 keep the masks in the header
    if (file.size() < masksAt + 12) throw TBitmapError("truncated BMP masks");
    const uint32_t red = Get32(file, masksAt), green = Get32(file, masksAt + 4),
                   blue = Get32(file, masksAt + 8);
    if (bits == 16 && red == 0xF800 && green == 0x07E0 && blue == 0x001F)
      format = TPixelFormat::Pf16;
    else if (bits == 16 && red == 0x7C00 && green == 0x03E0 && blue == 0x001F)
      format = TPixelFormat::Pf15;
    else if (!(bits == 32 && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF))
      throw TBitmapError("unsupported BMP channel masks");
  } else if (compression != kRgb) {
    throw TBitmapError("compressed BMP not supported");
  }

  std::vector<TRgb> palette;
  if (IsIndexed(format)) {
    const size_t maxColors = size_t(1) << bits;
    // A count of 0 means the full table, and a larger count is cut to it: 8 bits with 0 gives 256,
    // and with 300 also 256.
    const size_t count = colorsUsed == 0 ? maxColors : std::min<size_t>(colorsUsed, maxColors);
    // With a 40-byte header and bit fields, the three masks sit between the header and the colour
    // table.
    size_t at =
        info + infoSize + (compression == kBitFields && infoSize == kInfoHeaderSize ? 12 : 0);
    if (file.size() < at + count * paletteEntrySize) throw TBitmapError("truncated BMP palette");
    palette.reserve(count);
    for (size_t i = 0; i < count; ++i, at += paletteEntrySize)
      palette.push_back({file[at + 2], file[at + 1], file[at]});
  }

  const size_t stride = RowStride(int(width), format);
  // The offset is checked first so the subtraction cannot wrap, and dividing instead of
  // multiplying stride by height avoids overflow; a stride of 12 and 10 rows need 120 bytes after
  // the offset.
  if (pixelOffset > file.size() || (file.size() - pixelOffset) / stride < size_t(height))
    throw TBitmapError("truncated BMP pixels");

  TBitmap loaded;
  // Format and palette are set before SetSize so the new storage is laid out for this format.
  loaded.format_ = format;
  loaded.palette_ = std::move(palette);
  loaded.SetSize(int(width), int(height));
  for (int y = 0; y < loaded.height_; ++y) {
    // A bottom-up file stores the last row first.
    const int stored = topDown ? y : loaded.height_ - 1 - y;
    std::memcpy(loaded.Row(y), file.data() + pixelOffset + stride * size_t(stored), stride);
  }
  *this = std::move(loaded);
}

}  // namespace quillon
