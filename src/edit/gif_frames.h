#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif/frame_source.h"
#include "player/hi_gif.h"

namespace quillon {

// The pictures a GIF file shows, composed by the player frame after frame onto its logical
// screen (disposal and transparency applied; points no frame covers show the background colour),
// in full colour (blue, green, red, unused), with the frames' own delays. Only the player's cache,
// within its budget, and one picture are held.
class TGifFrames final : public TFrameSource {
 public:
  // Throws std::runtime_error when the file cannot be read or has no frames.
  explicit TGifFrames(const std::string& path, size_t cacheBudget = size_t(64) << 20);

  int Width() const override;
  int Height() const override;
  size_t FrameCount() const override;
  int BytesPerPixel() const override { return 4; }
  void Rewind() override { next_ = 0; }
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override;
  bool NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) override;

  // Every frame's delay in hundredths of a second, known before any is composed.
  std::vector<uint16_t> Delays() const;
  // The file as the player parsed it.
  const TPlaybackGif& File() const { return player_.Gif(); }
  // The picture at frame `index` in 24-bit colour, valid until the next frame is read; whether
  // any point of it is left uncovered (shown see-through by a player).
  const TBitmap& PictureAt(int index, bool& uncovered);

 private:
  // Brings the picture up to frame `next_` where it changed since the last one given.
  void Compose();

  THIGif player_;
  int next_ = 0;
  int given_ = -1;  // the frame `picture_` shows
  std::vector<uint8_t> picture_;
};

}  // namespace quillon
