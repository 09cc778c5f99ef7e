/*
 * A bitmap whose rows are padded to four bytes, holding pixels in indexed or direct-colour
 * formats. PixelColor and StorePixel unpack and pack each format, and indexed writes take the
 * nearest palette entry. Draw copies a clipped rectangle from another bitmap. It uses raw row
 * copies when the byte layout and palette match, a halftone row mapper for 8-bit halftone targets,
 * and per-pixel conversion otherwise. SetPixelFormat converts by drawing into a fresh bitmap.
 */
#include "shared/bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "shared/halftone_palette.h"

namespace quillon {

namespace {

// The palettes an indexed conversion uses: black and white, and the 16 standard colours.
const std::vector<TRgb>& FixedPalette(TPixelFormat format) {
  static const std::vector<TRgb> mono = {{0, 0, 0}, {255, 255, 255}};
  static const std::vector<TRgb> sixteen = [] {
    const auto& s = SystemColors();
    // SystemColors entries 8 to 11 are left out, so this palette holds four fewer colours than
    // SystemColors.
    std::vector<TRgb> p(s.begin(), s.begin() + 7);
    p.push_back(s[12]);  // dark grey
    p.push_back(s[7]);   // light grey
    p.insert(p.end(), s.begin() + 13, s.end());
    return p;
  }();
  // Both callers check IsIndexed first, so only Pf8 reaches the halftone palette.
  if (format == TPixelFormat::Pf1) return mono;
  if (format == TPixelFormat::Pf4) return sixteen;
  static const std::vector<TRgb> halftone(HalftonePalette().begin(), HalftonePalette().end());
  return halftone;
}

uint16_t ReadWord(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}

void WriteWord(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Repeats the top bits in the low ones so that full scale maps to full scale: (31<<3)|(31>>2) =
// 248|7 = 255, and 0 stays 0.
uint8_t Expand5(unsigned v) {
  return uint8_t((v << 3) | (v >> 2));
}
uint8_t Expand6(unsigned v) {
  return uint8_t((v << 2) | (v >> 4));
}

// Nearest-entry search with a memo, for converting many pixels to one palette.
class NearestMemo {
 public:
  explicit NearestMemo(std::span<const TRgb> palette) : palette_(palette) {}
  // Each distinct colour is searched only once. An empty palette yields -1, which is clamped to
  // index 0.
  uint8_t operator()(TRgb c) {
    const uint32_t key = c.R | (c.G << 8) | (c.B << 16);
    auto [it, inserted] = memo_.try_emplace(key, 0);
    if (inserted) it->second = uint8_t(std::max(0, NearestPaletteIndex(palette_, c)));
    return it->second;
  }

 private:
  std::span<const TRgb> palette_;
  std::unordered_map<uint32_t, uint8_t> memo_;
};

}  // namespace

int BitsPerPixel(TPixelFormat format) {
  return format == TPixelFormat::Device ? 32 : int(format);
}

bool IsIndexed(TPixelFormat format) {
  return format == TPixelFormat::Pf1 || format == TPixelFormat::Pf4 || format == TPixelFormat::Pf8;
}

size_t RowStride(int width, TPixelFormat format) {
  const size_t bits = size_t(std::max(width, 0)) * size_t(BitsPerPixel(format));
  // Rows are padded to a multiple of 4 bytes: a width of 3 at 24 bits is 72 bits, which rounds up
  // to 96 bits, or 12 bytes.
  return ((bits + 31) / 32) * 4;
}

// Returns the first entry at the smallest distance and stops early on an exact match.
int NearestPaletteIndex(std::span<const TRgb> palette, TRgb color) {
  int best = -1;
  int bestDistance = 0;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int d = ColorDistance(palette[i], color);
    if (best < 0 || d < bestDistance) {
      best = int(i);
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best;
}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : format_(format) {
  if (IsIndexed(format)) palette_ = FixedPalette(format);
  SetSize(width, height);
}

void TBitmap::Allocate() {
  stride_ = RowStride(width_, format_);
  // A zero width or height leaves no pixel storage, and Row then throws.
  pixels_.assign(width_ > 0 && height_ > 0 ? stride_ * size_t(height_) : 0, 0);
}

void TBitmap::SetSize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  Allocate();
}

void TBitmap::SetPalette(std::vector<TRgb> palette) {
  // Longer palettes are cut to 256 entries, the most an 8-bit index can address.
  if (palette.size() > 256) palette.resize(256);
  palette_ = std::move(palette);
}

uint8_t* TBitmap::Row(int y) {
  if (y < 0 || y >= height_ || pixels_.empty()) throw std::out_of_range("bitmap row");
  return pixels_.data() + stride_ * size_t(y);
}

const uint8_t* TBitmap::Row(int y) const {
  return const_cast<TBitmap*>(this)->Row(y);
}

TRgb TBitmap::PixelColor(int x, int y) const {
  const uint8_t* row = Row(y);
  auto fromPalette = [&](unsigned index) {
    return index < palette_.size() ? palette_[index] : TRgb{};
  };
  switch (format_) {
    case TPixelFormat::Pf1:
      // Pixels are packed from the high bit down: x 0 is bit 7 of byte 0, and x 9 is bit 6 of byte
      // 1.
      return fromPalette((row[x >> 3] >> (7 - (x & 7))) & 1);
    case TPixelFormat::Pf4:
      // Even x is the high nibble and odd x is the low one.
      return fromPalette((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
    case TPixelFormat::Pf8:
      return fromPalette(row[x]);
    case TPixelFormat::Pf15: {
      const unsigned v = ReadWord(row + 2 * x);
      // Red, green and blue take 5 bits each from bit 10 down, and the top bit is ignored.
      return {Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31)};
    }
    case TPixelFormat::Pf16: {
      const unsigned v = ReadWord(row + 2 * x);
      return {Expand5((v >> 11) & 31), Expand6((v >> 5) & 63), Expand5(v & 31)};
    }
    case TPixelFormat::Pf24:
      // Bytes run blue, green, red, which is why the indices count down.
      return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    case TPixelFormat::Pf32:
    case TPixelFormat::Device:
      // The fourth byte is not read, and StorePixel writes it as 0.
      return {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
  }
  return {};
}

// Stores an already chosen palette index or a direct colour.
static void StorePixel(uint8_t* row, int x, TPixelFormat format, unsigned index, TRgb c) {
  switch (format) {
    case TPixelFormat::Pf1: {
      // The other bits of the shared byte are kept, so neighbouring pixels survive.
      const uint8_t bit = uint8_t(0x80 >> (x & 7));
      row[x >> 3] = uint8_t(index & 1 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
      break;
    }
    case TPixelFormat::Pf4:
      row[x >> 1] = (x & 1) ? uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F))
                            : uint8_t((row[x >> 1] & 0x0F) | (index << 4));
      break;
    case TPixelFormat::Pf8:
      row[x] = uint8_t(index);
      break;
    case TPixelFormat::Pf15:
      // Channels keep only their top bits, so 255 stores as 31 and reads back as 255, while 7
      // stores as 0.
      WriteWord(row + 2 * x, uint16_t(((c.R >> 3) << 10) | ((c.G >> 3) << 5) | (c.B >> 3)));
      break;
    case TPixelFormat::Pf16:
      WriteWord(row + 2 * x, uint16_t(((c.R >> 3) << 11) | ((c.G >> 2) << 5) | (c.B >> 3)));
      break;
    case TPixelFormat::Pf24:
      row[3 * x] = c.B;
      row[3 * x + 1] = c.G;
      row[3 * x + 2] = c.R;
      break;
    case TPixelFormat::Pf32:
    case TPixelFormat::Device:
      row[4 * x] = c.B;
      row[4 * x + 1] = c.G;
      row[4 * x + 2] = c.R;
      row[4 * x + 3] = 0;
      break;
  }
}

void TBitmap::SetPixelColor(int x, int y, TRgb color) {
  const unsigned index =
      IsIndexed(format_) ? unsigned(std::max(0, NearestPaletteIndex(palette_, color))) : 0;
  StorePixel(Row(y), x, format_, index, color);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
  // The fresh bitmap has the same size; an indexed target starts with its fixed palette, so any
  // palette set earlier is replaced.
  TBitmap converted;
  converted.format_ = format;
  if (IsIndexed(format)) converted.palette_ = FixedPalette(format);
  converted.width_ = width_;
  converted.height_ = height_;
  converted.Allocate();
  if (!IsEmpty()) converted.Draw(*this, 0, 0);
  *this = std::move(converted);
}

void TBitmap::Draw(const TBitmap& source, int x, int y) {
  if (IsEmpty() || source.IsEmpty()) return;
  // Clips to both bitmaps. A 100-wide source drawn at x -30 onto a 50-wide target fills x 0 to 50
  // from source columns 30 to 80.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(width_, x + source.width_), y1 = std::min(height_, y + source.height_);
  if (x0 >= x1 || y0 >= y1) return;
  const int count = x1 - x0;

  // One layout in whole bytes (and one palette): the pixels carry over unchanged. Device pixels
  // are 32-bit ones.
  const auto layout = [](TPixelFormat f) {
    return f == TPixelFormat::Device ? TPixelFormat::Pf32 : f;
  };
  // Only formats whose bit count is a whole number of bytes copy rows raw; indexed formats also
  // need the same palette.
  if (const size_t bytes = size_t(BitsPerPixel(format_)) / 8;
      layout(format_) == layout(source.format_) && BitsPerPixel(format_) % 8 == 0 &&
      (!IsIndexed(format_) || palette_ == source.palette_)) {
    for (int row = y0; row < y1; ++row)
      std::memcpy(Row(row) + bytes * size_t(x0), source.Row(row - y) + bytes * size_t(x0 - x),
                  bytes * size_t(count));
    return;
  }
  // Taken only when an 8-bit target holds exactly the halftone entries; other indexed palettes use
  // the memoised nearest search.
  const bool toHalftone = format_ == TPixelFormat::Pf8 && palette_.size() == 256 &&
                          std::equal(palette_.begin(), palette_.end(), HalftonePalette().begin());
  // A scratch row for sources that are not 32-bit, sized for one clipped row of blue, green, red
  // and unused bytes.
  std::vector<uint8_t> bgrx(toHalftone ? size_t(count) * 4 : 0);
  NearestMemo nearest(palette_);
  for (int row = y0; row < y1; ++row) {
    uint8_t* out = Row(row);
    const int sy = row - y;
    if (toHalftone &&
        (source.format_ == TPixelFormat::Pf32 || source.format_ == TPixelFormat::Device)) {
      // Screen captures: the rows already are blue, green, red, unused.
      MapRowToHalftone(source.Row(sy) + 4 * size_t(x0 - x), out + x0, size_t(count));
      continue;
    }
    if (toHalftone) {
      for (int i = 0; i < count; ++i) {
        const TRgb c = source.PixelColor(x0 - x + i, sy);
        bgrx[4 * i] = c.B;
        bgrx[4 * i + 1] = c.G;
        bgrx[4 * i + 2] = c.R;
        bgrx[4 * i + 3] = 0;
      }
      MapRowToHalftone(bgrx.data(), out + x0, size_t(count));
      continue;
    }
    for (int i = 0; i < count; ++i) {
      const TRgb c = source.PixelColor(x0 - x + i, sy);
      StorePixel(out, x0 + i, format_, IsIndexed(format_) ? nearest(c) : 0, c);
    }
  }
}

}  // namespace quillon
