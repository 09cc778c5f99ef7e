/*
 * Builds the GIFs for long-run tests in two ways. EmptyFramesGif writes the bytes by hand into a
 * tiny file that decodes to many full-screen frames. SaveScrollingRecording feeds the recorder's
 * SaveRecording from a TFrameSource that makes each frame only when it is asked for.
 */
#include "support/long_gifs.h"

#include "gif/frame_source.h"
#include "gif/recording_save.h"

#include <algorithm>

namespace quillon::testing {

namespace {

// Appends a 16-bit value low byte first, as GIF stores its words; 300 becomes 0x2C, 0x01.
void PutWord(std::vector<uint8_t>& out, int value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

// Frames made as they are read, so that a long recording costs no memory to hold.
class TScrollingFrames : public TFrameSource {
 public:
  TScrollingFrames(int width, int height, int frames)
      : width_(width), height_(height), frames_(frames) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  size_t FrameCount() const override { return size_t(frames_); }
  void Rewind() override { next_ = 0; }
  // Fills frame next_ and moves on; returns false once frames_ frames have been given, until
  // Rewind sets next_ back to 0.
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override {
    if (next_ >= frames_) return false;
    pixels.resize(size_t(width_) * size_t(height_));
    const int k = next_++;
    for (int y = 0; y < height_; ++y) {
      uint8_t* row = pixels.data() + size_t(y) * size_t(width_);
      // Stripes 8 columns wide take indices 20..59. For x=16, y=0, k=4: line=(0+12)/4=3, giving
      // (2+3)%40+20=25.
      const int line = (y + 3 * k) / 4;  // the page moves up three points a frame
      for (int x = 0; x < width_; ++x) row[x] = uint8_t((x / 8 + line) % 40 + 20);
      // The band is 64 columns of index 215, fewer at the right edge, starting at 11k mod width;
      // with width 100 and k=10 it covers columns 10..73.
      for (int x = (k * 11) % width_, end = std::min(x + 64, width_); x < end; ++x) row[x] = 215;
    }
    // Every frame shows for 10 hundredths, so the source's length in time is frames/10 seconds.
    delayCs = 10;
    return true;
  }

 private:
  int width_, height_, frames_;
  int next_ = 0;
};

}  // namespace

std::vector<uint8_t> EmptyFramesGif(int width, int height, int frames) {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  PutWord(out, width);
  PutWord(out, height);
  out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});  // two colours
  for (int i = 0; i < frames; ++i) {
    // Delay 2 hundredths, disposal 1, transparent index 0.
    out.insert(out.end(), {0x21, 0xF9, 4, 0x05, 2, 0, 0, 0});
    out.push_back(0x2C);
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, width);
    PutWord(out, height);
    out.push_back(0);
    // Code size 2: clear (4) and end (5) in 3-bit codes.
    out.insert(out.end(), {2, 1, 0x2C, 0});
  }
  out.push_back(0x3B);
  return out;
}

void SaveScrollingRecording(const std::string& path, int width, int height, int frames) {
  TScrollingFrames source(width, height, frames);
  TSaveOptions options;
  options.Flags = ooCrop | ooMerge | ooCleanup | ooColorMap;
  SaveRecording(source, options, path);
}

}  // namespace quillon::testing
