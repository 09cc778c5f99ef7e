#pragma once

#include <functional>

namespace quillon {

// The repeating timer that steps the player; the application gives a Qt timer, tests a hand-driven
// one. Changing the interval of a running timer restarts its count, as a window timer does.
class TFrameTimer {
 public:
  virtual ~TFrameTimer() = default;
  // The function to call at every step; the player sets it once.
  virtual void SetOnTimer(std::function<void()> onTimer) = 0;
  virtual void SetInterval(int milliseconds) = 0;
  virtual int Interval() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
};

// A timer that never fires on its own: whoever drives the player steps it by hand
// (the command-line decoder, the fuzzer, tests).
class TManualFrameTimer : public TFrameTimer {
 public:
  void SetOnTimer(std::function<void()>) override {}
  void SetInterval(int milliseconds) override { interval_ = milliseconds; }
  int Interval() const override { return interval_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool Enabled() const override { return enabled_; }

 private:
  int interval_ = 0;
  bool enabled_ = false;
};

}  // namespace quillon
