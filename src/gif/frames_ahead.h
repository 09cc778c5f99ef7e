#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "gif/frame_source.h"

namespace quillon {

// The frames of another source, read on a thread of its own a few frames ahead of the reader,
// so that getting a frame (unpacking a spool, mapping colours to a palette) runs beside what is
// done with the one before. The frames are the source's, in its order; what the source throws is
// thrown by the call that reaches the frame it failed on; its full colours (FrameColors), when it
// keeps them, come with each frame. Only this thread reads frames from the source while it runs;
// the source's size, count and palette are read from the caller's.
class TFramesAhead final : public TFrameSource {
 public:
  // Reading starts with the first frame asked for, at most `ahead` frames ahead.
  explicit TFramesAhead(TFrameSource& source, size_t ahead = 2);
  ~TFramesAhead() override;
  TFramesAhead(const TFramesAhead&) = delete;
  TFramesAhead& operator=(const TFramesAhead&) = delete;

  int Width() const override { return source_.Width(); }
  int Height() const override { return source_.Height(); }
  size_t FrameCount() const override { return source_.FrameCount(); }
  int BytesPerPixel() const override { return source_.BytesPerPixel(); }
  std::span<const TRgb> Palette() const override { return source_.Palette(); }
  std::span<const TRgb> FramePalette() const override { return current_.Palette; }
  std::span<const uint8_t> FrameColors() const override { return current_.Colors; }
  void Rewind() override;
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override;
  bool NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) override;

 private:
  struct TFrame {
    std::vector<uint8_t> Pixels;
    uint16_t Delay = 0;
    std::vector<TRgb> Palette;
    std::vector<uint8_t> Colors;
    bool End = false;  // after the last frame, or where the source failed
    std::exception_ptr Failure;
  };
  // The reader thread: ReadOn, and what it throws kept for Take.
  void Read();
  void ReadOn();
  void Stop();
  // Keeps the frame's buffers for a later frame.
  void Spare(TFrame& frame);
  // The next frame into current_; false at the end. Rethrows the source's failure.
  bool Take();

  TFrameSource& source_;
  const size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TFrame> ready_;
  // Buffers of frames read, kept for the next ones.
  struct TBuffers {
    std::vector<uint8_t> Pixels, Colors;
  };
  std::vector<TBuffers> spare_;
  std::exception_ptr lost_;  // what ended the reader thread other than a frame's failure
  bool stopping_ = false;
  bool ended_ = false;
  TFrame current_;
  std::thread reader_;
};

}  // namespace quillon
