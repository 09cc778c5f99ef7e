/*
 * Opens a GIF file in the player with a manual timer and no autoplay, and hands its composed
 * pictures out one at a time as 4-byte pixels. NextView composes frame next_ into picture_,
 * copying only the area that can have changed when it is the frame right after the one last given;
 * any other step clears the picture and copies the whole screen. PictureAt seeks the player for a
 * one-off look and resets given_, so the next NextView copies everything.
 */
#include "edit/gif_frames.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "gif/gif_format.h"

namespace quillon {

namespace {

// The part of frame `index` on the screen.
TPixelRect OnScreen(const TPlaybackGif& gif, int index) {
  const TPlaybackFrame& f = *gif.Frame(index);
  TPixelRect rect{std::max(f.Left, 0), std::max(f.Top, 0),
                  std::min(f.Left + f.Width, gif.CanvasWidth),
                  std::min(f.Top + f.Height, gif.CanvasHeight)};
  // A frame wholly off the screen clips to an empty rectangle, returned as the default one.
  return rect.IsEmpty() ? TPixelRect{} : rect;
}

// The box around both rectangles, an empty one adding nothing: (0,0,10,10) and (5,5,20,8) give
// (0,0,20,10).
TPixelRect Union(const TPixelRect& a, const TPixelRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

}  // namespace

TGifFrames::TGifFrames(const std::string& path, size_t cacheBudget)
    : player_(std::make_unique<TManualFrameTimer>()) {
  std::error_code error;
  // Checked first so that a missing path gets its own message before the player is asked to open
  // it.
  if (!std::filesystem::is_regular_file(path, error))
    throw std::runtime_error("cannot read '" + path + "': no such file");
  player_.AutoPlay = false;
  player_.CacheBudget = cacheBudget;
  // A name with a slash is taken as it is.
  player_.OpenFile(std::filesystem::absolute(path, error).string());
  // The player shows a failed open by having no frames; its error text is used when there is one.
  if (player_.FrameCount() == 0) {
    const std::string why = GifErrorText(player_.Gif().Error());
    throw std::runtime_error("cannot read '" + path + "': " + (why.empty() ? "no frames" : why));
  }
}

int TGifFrames::Width() const {
  return player_.Gif().CanvasWidth;
}

int TGifFrames::Height() const {
  return player_.Gif().CanvasHeight;
}

size_t TGifFrames::FrameCount() const {
  return size_t(player_.FrameCount());
}

std::vector<uint16_t> TGifFrames::Delays() const {
  std::vector<uint16_t> delays;
  for (int i = 0; i < player_.FrameCount(); ++i)
    delays.push_back(uint16_t(player_.Gif().Frame(i)->DelayMs / 10));
  return delays;
}

const TBitmap& TGifFrames::PictureAt(int index, bool& uncovered) {
  player_.SeekFrame(index);
  player_.ComposeTo();
  // The next frame read is copied whole.
  given_ = -1;
  uncovered = player_.CompositeMask() && player_.CompositeMask()->AnySet();
  return player_.Composite();
}

void TGifFrames::Compose() {
  const TPlaybackGif& gif = player_.Gif();
  const int width = gif.CanvasWidth, height = gif.CanvasHeight;
  // Going on by one frame changes only where the last frame was cleared away and the new one
  // drawn; anything else is copied whole.
  TPixelRect changed{0, 0, width, height};
  // After construction or PictureAt given_ is -1, and after Rewind next_ is not given_ + 1, so
  // those reads copy the whole screen.
  if (given_ >= 0 && next_ == given_ + 1)
    changed = Union(OnScreen(gif, given_), OnScreen(gif, next_));
  else
    picture_.assign(size_t(width) * size_t(height) * 4, 0);
  player_.SeekFrame(next_);
  player_.ComposeTo();
  const TBitmap& composite = player_.Composite();
  for (int y = changed.Top; y < changed.Bottom; ++y) {
    // The composite holds 3 bytes a pixel, blue, green, red, in the order the picture keeps.
    const uint8_t* in = composite.Row(y) + size_t(changed.Left) * 3;
    uint8_t* out = picture_.data() + (size_t(y) * size_t(width) + size_t(changed.Left)) * 4;
    for (int x = changed.Left; x < changed.Right; ++x, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
  given_ = next_;
}

bool TGifFrames::NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) {
  if (next_ >= player_.FrameCount()) return false;
  Compose();
  delayCs = uint16_t(player_.Gif().Frame(next_)->DelayMs / 10);
  ++next_;
  // The view points into picture_, valid until the next frame is composed.
  pixels = picture_;
  return true;
}

bool TGifFrames::Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) {
  std::span<const uint8_t> view;
  if (!NextView(view, delayCs)) return false;
  pixels.assign(view.begin(), view.end());
  return true;
}

}  // namespace quillon
