/*
 * Turns clock readings into per-frame delays in hundredths of a second, leaving paused spans out
 * of the recorded time.
 */
#include "session/frame_timing.h"

#include <algorithm>

namespace quillon {

void TFrameTiming::Start(int64_t nowMs) {
  *this = {};
  startMs_ = nowMs;
}

void TFrameTiming::Pause(int64_t nowMs) {
  if (paused_) return;
  paused_ = true;
  pauseStartMs_ = nowMs;
}

void TFrameTiming::Resume(int64_t nowMs) {
  if (!paused_) return;
  paused_ = false;
  pausedMs_ += nowMs - pauseStartMs_;
}

int64_t TFrameTiming::RecordedMs(int64_t nowMs) const {
  const int64_t end = paused_ ? pauseStartMs_ : nowMs;
  return end - startMs_ - pausedMs_;
}

int TFrameTiming::TakeDelayUntil(int64_t nowMs, int shortestCs) {
  // The rounded total minus what was already given: at 1234 ms with 100 given, 123 - 100 = 23 is
  // due.
  const int64_t dueCs = (RecordedMs(nowMs) + 5) / 10 - givenCs_;
  if (dueCs < std::max(shortestCs, 1)) return 0;
  givenCs_ += dueCs;
  return int(dueCs);
}

}  // namespace quillon
