/*
 * Reads raw RGB24 frames of one fixed size from a file descriptor and turns them into bitmaps.
 * ParseRawSize checks the "WxH" size; RawFrameReader keeps a buffer for one whole frame, fills it
 * from the descriptor, then converts it row by row. Full-colour frames get blue, green, red,
 * unused bytes written straight into the bitmap, while 8-bit frames go through the row_ scratch
 * row and are then mapped onto the halftone palette.
 */
#include "raw_frames.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "shared/halftone_palette.h"

namespace quillon::cli {

namespace {

// `count` pixels of red, green, blue to blue, green, red, unused. A pixel is read as four bytes
// (the fourth is the next pixel's red) and turned around whole; the last one byte by byte, so as
// not to read past the row.
void RgbToBgrx(const uint8_t* in, uint8_t* out, size_t count) {
  // The swap depends on little-endian order: bytes 10,20,30,40 load as 0x281E140A, swap to
  // 0x0A141E28, shift to 0x000A141E and are stored as 30,20,10,0.
  static_assert(std::endian::native == std::endian::little);
  for (size_t x = 0; x + 1 < count; ++x, in += 3, out += 4) {
    uint32_t pixel;
    std::memcpy(&pixel, in, 4);
    pixel = __builtin_bswap32(pixel) >> 8;
    std::memcpy(out, &pixel, 4);
  }
  if (count > 0) out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 0;
}

}  // namespace

RawSize ParseRawSize(const std::string& text) {
  const size_t x = text.find('x');
  // Returns 0 for an empty side, a non-digit or more than five digits, which the range check then
  // rejects; five digits at most also keep stoi within int. Text with no 'x' gives 0x0, and
  // "10x20x30" fails because "20x30" holds a non-digit.
  auto side = [&](const std::string& digits) {
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return 0;
    return std::stoi(digits);
  };
  const RawSize size = x == std::string::npos
                           ? RawSize{}
                           : RawSize{side(text.substr(0, x)), side(text.substr(x + 1))};
  if (size.Width < 1 || size.Height < 1 || size.Width > 16384 || size.Height > 16384)
    throw std::runtime_error("--raw wants the frame size as WxH (1 to 16384 each), not '" + text +
                             "'");
  return size;
}

RawFrameReader::RawFrameReader(int fd, RawSize size, bool fullColor)
    : fd_(fd),
      size_(size),
      fullColor_(fullColor),
      buffer_(size_t(size.Width) * size_t(size.Height) * 3) {}

bool RawFrameReader::Next(TBitmap& frame) {
  size_t filled = 0;
  // A read may return fewer bytes than asked, so reads repeat until the frame is full; an
  // interrupted read is retried and 0 means the input ended.
  while (filled < buffer_.size()) {
    const ssize_t got = ::read(fd_, buffer_.data() + filled, buffer_.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      throw std::runtime_error("cannot read standard input: " + std::string(std::strerror(errno)));
    if (got == 0) break;
    filled += size_t(got);
  }
  // Input that ends exactly between frames is a normal end; ending anywhere inside a frame throws,
  // naming that frame counting from 1.
  if (filled == 0) return false;
  if (filled < buffer_.size())
    throw std::runtime_error(
        "standard input ends inside frame " + std::to_string(framesRead_ + 1) + ": " +
        std::to_string(filled) + " of its " + std::to_string(buffer_.size()) + " bytes (" +
        std::to_string(size_.Width) + "x" + std::to_string(size_.Height) + " RGB24)");
  const TPixelFormat format = fullColor_ ? TPixelFormat::Pf32 : TPixelFormat::Pf8;
  // The caller's bitmap is rebuilt only when its size, format or 8-bit palette size differ, so
  // passing the same bitmap on every call lets it be reused.
  if (frame.Width() != size_.Width || frame.Height() != size_.Height ||
      frame.PixelFormat() != format || (!fullColor_ && frame.Palette().size() != 256)) {
    frame = TBitmap(size_.Width, size_.Height, format);
    if (!fullColor_) frame.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
  }
  // Four bytes per pixel, since RgbToBgrx writes four for each pixel it reads.
  row_.resize(size_t(size_.Width) * 4);
  const uint8_t* in = buffer_.data();
  for (int y = 0; y < size_.Height; ++y) {
    uint8_t* out = fullColor_ ? frame.Row(y) : row_.data();
    RgbToBgrx(in, out, size_t(size_.Width));
    in += 3 * size_t(size_.Width);
    if (!fullColor_) MapRowToHalftone(row_.data(), frame.Row(y), size_t(size_.Width));
  }
  // The count is used only to name the frame in the error for truncated input.
  ++framesRead_;
  return true;
}

}  // namespace quillon::cli
