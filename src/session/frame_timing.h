#pragma once

#include <cstdint>

namespace quillon {

// Frame delays from a monotonic clock: a frame's delay is the recorded time until the next
// frame, in hundredths of a second, with the rounding carried so that the delays given add up to
// the recorded time (paused spans left out) within half a hundredth, however late the frames
// come.
class TFrameTiming {
 public:
  void Start(int64_t nowMs);
  void Pause(int64_t nowMs);
  void Resume(int64_t nowMs);
  bool Paused() const { return paused_; }

  // The delay of the frame shown until now, counted as given; 0 (nothing given) when less than
  // `shortestCs` is due.
  int TakeDelayUntil(int64_t nowMs, int shortestCs = 1);
  // The time recorded up to now.
  int64_t RecordedMs(int64_t nowMs) const;

 private:
  int64_t startMs_ = 0;
  int64_t pausedMs_ = 0;      // the paused spans that ended
  int64_t pauseStartMs_ = 0;  // while paused: when the pause began
  bool paused_ = false;
  int64_t givenCs_ = 0;
};

}  // namespace quillon
