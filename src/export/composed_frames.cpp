/*
 * Plays a GIF through the player one frame at a time with no cache, turns each composed picture
 * into red, green, blue and alpha, and hands it to a callback with the delay the player would show
 * it for. Cancellation is checked before each frame, and progress is reported after each one only
 * when the whole percent changes.
 */
#include "export/composed_frames.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "gif/recording_save.h"
#include "player/hi_gif.h"

namespace quillon {

int ForEachComposedFrame(const std::string& path,
                         const std::function<void(const TComposedFrame&)>& take,
                         const TExportControl& control) {
  THIGif player(std::make_unique<TManualFrameTimer>());
  player.AutoPlay = false;
  // Each frame is composed once, in order: nothing is worth keeping for a second look.
  player.CacheBudget = 0;
  // The player takes a file by its full path.
  std::error_code error;
  player.OpenFile(std::filesystem::absolute(path, error).string());
  // No frames means the open failed or the file has none; the error kind picks which message is
  // given.
  if (player.FrameCount() == 0)
    throw std::runtime_error(path + ": " +
                             (player.Gif().Error().Kind == TGifErrorKind::None
                                  ? std::string("no frames")
                                  : GifErrorText(player.Gif().Error())));
  if (player.Composite().IsEmpty())
    throw std::runtime_error(path + ": the logical screen is 0 x 0, nothing to show");
  TComposedFrame frame;
  int reported = -1;
  for (int i = 0; i < player.FrameCount(); ++i) {
    if (control.Cancel && control.Cancel->load()) throw TSaveCancelled();
    // The player starts on frame 0, so only later frames step it on.
    if (i > 0) player.NextFrame();
    const TBitmap& picture = player.Composite();
    const TFrameMask* mask = player.CompositeMask();
    frame.Width = picture.Width();
    frame.Height = picture.Height();
    // One frame is reused for every call, so `take` must copy anything it keeps.
    frame.Rgba.resize(size_t(frame.Width) * size_t(frame.Height) * 4);
    uint8_t* out = frame.Rgba.data();
    for (int y = 0; y < frame.Height; ++y) {
      const uint8_t* in = picture.Row(y);
      for (int x = 0; x < frame.Width; ++x, out += 4) {
        // The composite is blue, green, red; the bytes are swapped so red comes first.
        out[0] = in[3 * x + 2];
        out[1] = in[3 * x + 1];
        out[2] = in[3 * x];
        // A point the mask marks is see-through, alpha 0; with no mask every point is opaque.
        out[3] = mask && mask->Get(x, y) ? 0 : 255;
      }
    }
    // The player's rule: a delay under 10 ms shows for its fallback time.
    const int stored = player.Gif().Frame(i)->DelayMs;
    frame.DelayMs = stored >= 10 ? stored : player.FallbackDelay;
    take(frame);
    // With 300 frames, frames 1 and 2 both give 0, so it is reported once.
    const int percent = (i + 1) * 100 / player.FrameCount();
    if (control.Progress && percent != reported) control.Progress(reported = percent);
  }
  return player.FrameCount();
}

}  // namespace quillon
