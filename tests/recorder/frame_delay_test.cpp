// The delay a recording gives a frame captured every "Timer" milliseconds, read back by giflib.

#include <gtest/gtest.h>

#include "recording/recorder.h"
#include "support/giflib_frames.h"
#include "support/screen_scenarios.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

TEST(TimerDelay, AFrameShowsForTheTimerHeldAtTheLongestDelay) {
  const struct {
    int32_t TimerMs;
    int DelayCs;
  } cases[] = {
      {150, 15},
      {9, 0},
      // Past the longest delay a frame waits as long as a GIF allows, not a wrapped short time.
      {655359, 65535},
      {700000, 65535},
  };
  const TestFolder folder("quillon_timer_delay");
  const std::vector<TBitmap> captures = ScreenScenarios()[2].Captures;  // a moving square
  for (const auto& c : cases) {
    SCOPED_TRACE(c.TimerMs);
    const std::string path = (folder / (std::to_string(c.TimerMs) + ".gif")).string();
    TRecorder recorder;
    recorder.Options = {c.TimerMs, 0, path};
    recorder.SpoolFolder = folder.Path().string();
    recorder.DropFramesWhenBehind = false;
    recorder.AddCapturedFrame(captures[0]);
    recorder.AddCapturedFrame(captures[1]);
    ASSERT_EQ(recorder.Finish().Outcome, TRecordingOutcome::Saved);
    EXPECT_EQ(ReadWithGiflib(path).Delays, (std::vector<int>{c.DelayCs, c.DelayCs}));
  }
}

}  // namespace
}  // namespace quillon::testing
