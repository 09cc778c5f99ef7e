#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gif/frame_source.h"

namespace quillon {

// A source that passes another's frames on, changed by the derived class. A delay longer than a
// frame can hold is given as the same frame again, so that no time is lost.
class TFrameFilter : public TFrameSource {
 public:
  explicit TFrameFilter(TFrameSource& inner) : inner_(inner) {}

  int Width() const override { return inner_.Width(); }
  int Height() const override { return inner_.Height(); }
  size_t FrameCount() const override { return inner_.FrameCount(); }
  int BytesPerPixel() const override { return inner_.BytesPerPixel(); }
  std::span<const TRgb> Palette() const override { return inner_.Palette(); }
  std::span<const TRgb> FramePalette() const override { return inner_.FramePalette(); }
  void Rewind() override;
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override;
  bool NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) override;

 protected:
  // The next changed frame and its delay in hundredths of any length; the pixels stay valid until
  // the next call.
  virtual bool NextFrame(std::span<const uint8_t>& pixels, int64_t& delayCs) = 0;

  TFrameSource& inner_;

 private:
  std::span<const uint8_t> pending_;  // the frame whose time is not all given yet
  int64_t pendingCs_ = 0;
};

}  // namespace quillon
