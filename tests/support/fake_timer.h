#pragma once

#include <functional>
#include <utility>

#include "shared/frame_timer.h"

namespace quillon::testing {

// A timer fired by hand: Fire is one step, as the real timer gives when it runs.
class FakeTimer : public TFrameTimer {
 public:
  void SetOnTimer(std::function<void()> onTimer) override { onTimer_ = std::move(onTimer); }
  void SetInterval(int milliseconds) override { interval_ = milliseconds; }
  int Interval() const override { return interval_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool Enabled() const override { return enabled_; }
  void Fire() {
    if (enabled_ && onTimer_) onTimer_();
  }

 private:
  std::function<void()> onTimer_;
  int interval_ = 0;
  bool enabled_ = false;
};

}  // namespace quillon::testing
