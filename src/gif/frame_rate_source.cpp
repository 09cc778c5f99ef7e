#include "gif/frame_rate_source.h"

#include "shared/frame_delay.h"

namespace quillon {

void TFrameRateSource::Rewind() {
  source_.Rewind();
  ahead_.clear();
  ended_ = false;
  timeCs_ = 0;
}

void TFrameRateSource::ReadAhead(size_t count) {
  while (!ended_ && ahead_.size() < count) {
    std::pair<std::vector<uint8_t>, uint16_t> frame;
    if (source_.Next(frame.first, frame.second))
      ahead_.push_back(std::move(frame));
    else
      ended_ = true;
  }
}

bool TFrameRateSource::Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) {
  ReadAhead(1);
  if (ahead_.empty()) return false;
  pixels = std::move(ahead_.front().first);
  int64_t delay = ahead_.front().second;
  ahead_.pop_front();
  // The period the frame starts in ends at the next multiple of 100/fps hundredths.
  const int64_t periodEnd = (timeCs_ * fps_ / 100 + 1) * 100;
  timeCs_ += delay;
  for (;;) {
    ReadAhead(2);
    // The front frame stays when it starts the next period, is the last, or would overflow.
    if (ahead_.size() < 2 || timeCs_ * fps_ >= periodEnd) break;
    const uint16_t joined = ahead_.front().second;
    if (delay + joined > kLongestDelayCs) break;
    delay += joined;
    timeCs_ += joined;
    ahead_.pop_front();
  }
  delayCs = uint16_t(delay);
  return true;
}

}  // namespace quillon
