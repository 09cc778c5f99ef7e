#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "shared/rgb.h"

namespace quillon::testing {

// The known picture the end-to-end test records: a still background on the root window, and a
// block in it that shows pattern k = (milliseconds since start / 20) mod 64, so every capture
// tick sees a new picture. Paints from its own thread on its own X connection.
class TScreenPainter {
 public:
  static constexpr int kBlockLeft = 300, kBlockTop = 180, kBlockWidth = 120, kBlockHeight = 80;
  static constexpr int kPatterns = 64;

  enum class TPicture {
    Gradients,  // thousands of colours
    FewColors,  // tiles of 40 colours off the halftone cube, under strokes of dark "text"
  };

  // The colour of screen point (x, y) while pattern k shows.
  static TRgb ColorAt(int x, int y, int k, TPicture picture = TPicture::Gradients);

  explicit TScreenPainter(TPicture picture = TPicture::Gradients);
  ~TScreenPainter();
  bool Started() const { return started_; }

 private:
  void Run();

  const TPicture picture_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> started_{false};
  std::thread thread_;
};

}  // namespace quillon::testing
