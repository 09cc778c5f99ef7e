#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "gif/gif_format.h"

namespace quillon {

// The layout of a spool file: one header, then one record per frame, each record with the
// checksums of its header and its payload, so a file cut anywhere reads back up to its last
// complete record. Numbers are little-endian.

// What one pixel is; the value is its size in bytes.
enum class TPixelKind : uint8_t {
  Halftone8 = 1,  // an index into the halftone palette
  Color32 = 4,    // blue, green, red, unused
};

inline int BytesPerPixel(TPixelKind kind) {
  return int(kind);
}

struct TSpoolHeader {
  int Width = 0;
  int Height = 0;
  TPixelKind Kind = TPixelKind::Halftone8;
  int64_t StartTime = 0;  // seconds since 1970 when the recording started

  size_t FrameBytes() const { return size_t(Width) * size_t(Height) * size_t(BytesPerPixel(Kind)); }
};

// A rectangle of pixels; empty when either side is 0.

// One frame: where it differs from the frame before (all of it for the first frame, nothing for
// a repeat), whose pixels, row by row, follow compressed with zstd.
struct TRecordHeader {
  uint32_t Index = 0;
  uint16_t DelayCs = 0;
  TPixelRect Changed;
  uint32_t PayloadSize = 0;
  uint32_t PayloadCrc = 0;
};

constexpr size_t kSpoolHeaderSize = 32;
constexpr size_t kRecordHeaderSize = 40;
// The largest frame a spool may describe, so a damaged header cannot ask for absurd memory.
constexpr int kMaxSpoolSide = 32768;
constexpr size_t kMaxFrameBytes = size_t(1) << 30;

std::array<uint8_t, kSpoolHeaderSize> EncodeSpoolHeader(const TSpoolHeader& header);
// Nothing when the bytes are not a spool header this program wrote.
std::optional<TSpoolHeader> DecodeSpoolHeader(std::span<const uint8_t> bytes);
// Whether the bytes start a spool header of another format version.
bool IsOtherSpoolVersion(std::span<const uint8_t> bytes);

std::array<uint8_t, kRecordHeaderSize> EncodeRecordHeader(const TRecordHeader& record);
// Nothing when the bytes are damaged or describe a rectangle outside the spool's frames.
std::optional<TRecordHeader> DecodeRecordHeader(std::span<const uint8_t> bytes,
                                                const TSpoolHeader& spool);

// CRC-32 (the zip polynomial); `crc` continues an earlier sum.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

}  // namespace quillon
