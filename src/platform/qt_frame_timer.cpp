#include "platform/qt_frame_timer.h"

namespace quillon {

TQtFrameTimer::TQtFrameTimer() {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (onTimer_) onTimer_();
  });
}

void TQtFrameTimer::SetOnTimer(std::function<void()> onTimer) {
  onTimer_ = std::move(onTimer);
}

// QTimer restarts its count when the interval of a running timer changes.
void TQtFrameTimer::SetInterval(int milliseconds) {
  timer_.setInterval(milliseconds);
}

void TQtFrameTimer::SetEnabled(bool enabled) {
  if (enabled)
    timer_.start();
  else
    timer_.stop();
}

}  // namespace quillon
