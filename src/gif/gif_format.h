#pragma once

// Terms of the GIF file format shared by the codec and the player. Header only: the player uses
// these without linking the codec.

#include <cstdint>

namespace quillon {

// The byte that starts each block after the logical screen.
inline constexpr uint8_t kExtensionIntroducer = 0x21;
inline constexpr uint8_t kImageSeparator = 0x2C;
inline constexpr uint8_t kTrailerByte = 0x3B;

// The byte after the extension introducer.
inline constexpr uint8_t kPlainTextLabel = 0x01;
inline constexpr uint8_t kGraphicControlLabel = 0xF9;
inline constexpr uint8_t kCommentLabel = 0xFE;
inline constexpr uint8_t kApplicationLabel = 0xFF;

// What happens to a frame's rectangle once its time is over: bits 2-4 of the graphic control
// flags. The values 4 to 7 are reserved and kept as read.
enum class TDisposal : uint8_t {
  Unspecified = 0,
  Keep = 1,
  RestoreBackground = 2,
  RestorePrevious = 3,
};

inline constexpr TDisposal DisposalOfFlags(uint8_t flags) {
  return TDisposal((flags >> 2) & 7);
}

// Rectangles with right and bottom exclusive.
struct TPixelRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TPixelRect&, const TPixelRect&) = default;
};

}  // namespace quillon
