/*
 * Encodes and checks the bytes of a spool: a 32-byte file header, then for each frame a 40-byte
 * record header followed by its payload, all numbers little-endian. Each header ends in a CRC-32
 * of the bytes before it, and the record header also carries its payload's CRC-32. The decoders
 * return nothing for any magic, checksum or value that fails, so a reader can stop at the first
 * bad record. The record decoder needs the decoded spool header to bound its rectangle.
 */
#include "recording/spool_format.h"

#include <cstring>

namespace quillon {

namespace {

// The last character is the format's version.
constexpr char kSpoolMagic[8] = {'Q', 'L', 'N', 'S', 'P', 'O', 'L', '1'};
// Every record header starts with these four bytes, so a record read at the wrong offset fails at
// once.
constexpr char kRecordMagic[4] = {'Q', 'F', 'R', 'M'};

// Lowest byte first: Put16(p, 0x1234) stores 0x34, then 0x12.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint16_t Get16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint64_t Get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  // Eight tables: eight bytes a step, each table one byte further along (slicing by eight).
  static const auto table = [] {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][n] = c;
    }
    // Each later row is the previous entry pushed through one more zero byte, which lets eight
    // input bytes be folded in one step.
    for (size_t k = 1; k < 8; ++k)
      for (size_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
  }();
  // The sum is kept inverted while bytes are folded in and is inverted back at the end, so passing
  // an earlier result as crc continues that sum.
  crc = ~crc;
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  for (; left >= 8; left -= 8, p += 8) {
    const uint32_t low = crc ^ Get32(p), high = Get32(p + 4);
    crc = table[7][low & 0xFF] ^ table[6][(low >> 8) & 0xFF] ^ table[5][(low >> 16) & 0xFF] ^
          table[4][low >> 24] ^ table[3][high & 0xFF] ^ table[2][(high >> 8) & 0xFF] ^
          table[1][(high >> 16) & 0xFF] ^ table[0][high >> 24];
  }
  // The remaining zero to seven bytes go one at a time.
  for (; left > 0; --left, ++p) crc = table[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::array<uint8_t, kSpoolHeaderSize> EncodeSpoolHeader(const TSpoolHeader& header) {
  std::array<uint8_t, kSpoolHeaderSize> out{};
  std::memcpy(out.data(), kSpoolMagic, 8);
  Put32(&out[8], uint32_t(header.Width));
  Put32(&out[12], uint32_t(header.Height));
  Put32(&out[16], uint32_t(header.Kind));
  Put64(&out[20], uint64_t(header.StartTime));
  Put32(&out[28], Crc32({out.data(), 28}));
  return out;
}

std::optional<TSpoolHeader> DecodeSpoolHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < kSpoolHeaderSize || std::memcmp(bytes.data(), kSpoolMagic, 8) != 0 ||
      Get32(&bytes[28]) != Crc32(bytes.first(28)))
    return std::nullopt;
  const uint32_t width = Get32(&bytes[8]), height = Get32(&bytes[12]), kind = Get32(&bytes[16]);
  // Zero or oversized sides are refused before any size is computed from them.
  if (width == 0 || height == 0 || width > kMaxSpoolSide || height > kMaxSpoolSide) return {};
  if (kind != uint32_t(TPixelKind::Halftone8) && kind != uint32_t(TPixelKind::Color32)) return {};
  TSpoolHeader header{int(width), int(height), TPixelKind(kind), int64_t(Get64(&bytes[20]))};
  // At the largest side, 32768 x 32768 halftone is exactly 1 GiB and passes, while the same size
  // in Color32 is 4 GiB and is refused.
  if (header.FrameBytes() > kMaxFrameBytes) return std::nullopt;
  return header;
}

bool IsOtherSpoolVersion(std::span<const uint8_t> bytes) {
  // True only when the first seven magic bytes match and the eighth, the version character,
  // differs; a header of this version gives false.
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSpoolMagic, 7) == 0 &&
         bytes[7] != uint8_t(kSpoolMagic[7]);
}

std::array<uint8_t, kRecordHeaderSize> EncodeRecordHeader(const TRecordHeader& record) {
  std::array<uint8_t, kRecordHeaderSize> out{};
  std::memcpy(out.data(), kRecordMagic, 4);
  Put32(&out[4], record.Index);
  Put16(&out[8], record.DelayCs);
  Put32(&out[12], uint32_t(record.Changed.Left));
  Put32(&out[16], uint32_t(record.Changed.Top));
  Put32(&out[20], uint32_t(record.Changed.Width()));
  Put32(&out[24], uint32_t(record.Changed.Height()));
  Put32(&out[28], record.PayloadSize);
  Put32(&out[32], record.PayloadCrc);
  // The checksum also covers the payload size and payload checksum, so a damaged length is caught
  // before it is used.
  Put32(&out[36], Crc32({out.data(), 36}));
  return out;
}

std::optional<TRecordHeader> DecodeRecordHeader(std::span<const uint8_t> bytes,
                                                const TSpoolHeader& spool) {
  if (bytes.size() < kRecordHeaderSize || std::memcmp(bytes.data(), kRecordMagic, 4) != 0 ||
      Get32(&bytes[36]) != Crc32(bytes.first(36)))
    return std::nullopt;
  const uint32_t x = Get32(&bytes[12]), y = Get32(&bytes[16]);
  const uint32_t width = Get32(&bytes[20]), height = Get32(&bytes[24]);
  // Compared as 64-bit sums so no field can wrap its way inside.
  if (uint64_t(x) + width > uint64_t(spool.Width) || uint64_t(y) + height > uint64_t(spool.Height))
    return std::nullopt;
  TRecordHeader record;
  record.Index = Get32(&bytes[4]);
  record.DelayCs = Get16(&bytes[8]);
  record.Changed = {int(x), int(y), int(x + width), int(y + height)};
  record.PayloadSize = Get32(&bytes[28]);
  record.PayloadCrc = Get32(&bytes[32]);
  // An empty rectangle must come with no payload and a non-empty one with some: a rectangle 0 wide
  // with a 100-byte payload is refused.
  if (record.Changed.IsEmpty() != (record.PayloadSize == 0)) return std::nullopt;
  return record;
}

}  // namespace quillon
