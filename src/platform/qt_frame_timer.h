#pragma once

#include <QTimer>

#include "shared/frame_timer.h"

namespace quillon {

// The player's frame timer as a precise Qt timer on the user-interface thread.
class TQtFrameTimer : public TFrameTimer {
 public:
  TQtFrameTimer();

  void SetOnTimer(std::function<void()> onTimer) override;
  void SetInterval(int milliseconds) override;
  int Interval() const override { return timer_.interval(); }
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> onTimer_;
};

}  // namespace quillon
