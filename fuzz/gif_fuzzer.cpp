// libFuzzer target: parsing, decoding every frame, and composing the animation as the player
// does (stepping through, wrapping around, seeking back). Built by run.sh, outside the main build.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "player/hi_gif.h"

using namespace quillon;

namespace {

const std::string& InputPath() {
  static const std::string path = "/tmp/quillon_fuzz_" + std::to_string(getpid()) + ".gif";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPlaybackGif gif;
  gif.UseMasks = true;
  gif.ParseGifData(std::vector<uint8_t>(data, data + size));
  // Pictures cost time in proportion to the screen: on large screens only the parse and the first
  // frame (decoded by the parse) run, so each input stays quick.
  const int64_t screen = int64_t(gif.CanvasWidth) * gif.CanvasHeight;
  if (screen > (1 << 20)) return 0;
  for (int i = 0; i < gif.FrameCount(); ++i) gif.FrameImage(*gif.Frame(i));
  if (screen > (1 << 16)) return 0;
  if (FILE* file = std::fopen(InputPath().c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  THIGif player(std::make_unique<TManualFrameTimer>());
  // Small budgets, chosen by the input's length, so that frames dropped and made again and the
  // copies of composed pictures are exercised too.
  player.CacheBudget = (size % 4) << 14;
  size_t checksum = 0;
  player.OnFrame = [&](const TBitmap& picture) { checksum += picture.Bits().size(); };
  player.OpenFile(InputPath());
  const int count = player.FrameCount();
  for (int i = 0; i <= count; ++i) player.NextFrame();
  player.SeekFrame(count / 2);
  player.SeekFrame(count - 1);
  player.SeekFrame(1);
  return checksum == size_t(-1);
}
