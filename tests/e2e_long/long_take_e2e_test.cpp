// A minute of recording a busy area at Timer 50 in the real program under Xvfb: its memory stays
// small while the frames go to the spool, and after a kill the next start offers the recording
// and saves it on Return.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "recording/spool_file.h"
#include "recording/spool_reader.h"
#include "support/desktop_test.h"
#include "support/giflib_frames.h"
#include "support/main_window.h"
#include "support/screen_painter.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Resident memory of a process in MB, from /proc; 0 once it is gone.
double ResidentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

class LongTake : public TDesktopTest {
 protected:
  void SetUp() override {
    TDesktopTest::SetUp();
    // A capture every 50 ms.
    folder_.WriteSettings({"[Optimization]", "Crop=1", "Merge=1", "Cleanup=1", "ColorMap=1",
                           "ColorReduction=2", "Timer=50"});
    painter_ = std::make_unique<TScreenPainter>();
    ASSERT_TRUE(painter_->Started());
  }

  std::unique_ptr<TScreenPainter> painter_;
};

TEST_F(LongTake, AMinuteAtTimer50StaysSmallAndIsRecoveredAfterAKill) {
  TChildProcess& recording = StartQuillon();
  std::optional<TWindowPlace> window;
  ASSERT_TRUE(WaitFor([&] { return (window = desktop_.FindWindow()).has_value(); }, 20s));
  // The see-through area over the painted block, whose pattern changes every 20 ms.
  const int target = 100;
  ASSERT_TRUE(desktop_.DragWindow(*window, ToolbarGrip(*window), target - window->X,
                                  target - window->Y, [&] { return desktop_.FindWindow(); }));
  ASSERT_GE(window->X + window->Width, TScreenPainter::kBlockLeft + TScreenPainter::kBlockWidth);

  const double before = ResidentMb(recording.Pid());
  desktop_.Click(ViewfinderButton(*window, kRecordButtonLeft));
  ASSERT_TRUE(WaitFor(
      [&] {
        std::error_code error;
        return fs::file_size(folder_ / ".recording.spool", error) > 1000 && !error;
      },
      10s))
      << "the recording did not start a spool";
  double peak = 0;
  for (const auto end = std::chrono::steady_clock::now() + 60s;
       std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(250ms))
    peak = std::max(peak, ResidentMb(recording.Pid()));
  recording.Kill();
  EXPECT_LT(peak, 200.0);
  // What the spool kept: how long its frames show.
  int spooled = 0;
  {
    const std::optional<TSpoolFile> spool =
        TSpoolFile::OpenLeftOver((folder_ / ".recording.spool").string());
    ASSERT_TRUE(spool) << "no spool left by the killed recording";
    TSpoolReader frames(spool->Fd());
    std::vector<uint8_t> pixels;
    for (uint16_t delay = 0; frames.Next(pixels, delay);) spooled += delay;
    std::cout << "resident memory: " << before << " MB before, at most " << peak
              << " MB while recording; spool of " << frames.FrameCount() << " frames, "
              << fs::file_size(folder_ / ".recording.spool") / 1024 << " KB\n";
  }
  // Most of the minute, however busy the machine (ticks may come late, none is lost).
  EXPECT_GE(spooled, 3000);

  // The next start asks; Return answers Yes, and the recording lands in Gifs/.
  StartQuillon();
  ASSERT_TRUE(WaitFor([&] { return desktop_.FindWindow("^Unsaved recording$").has_value(); }, 30s))
      << "no question about the unsaved recording";
  desktop_.KeysTo("^Unsaved recording$", "Return");
  // The spool goes once the GIF is in place.
  ASSERT_TRUE(WaitFor([&] { return !fs::exists(folder_ / ".recording.spool"); }, 240s))
      << "the recording was not saved";
  const std::vector<fs::path> gifs = folder_.Gifs();
  ASSERT_EQ(gifs.size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "Gifs"), {}), 1) << "a file beside it";
  const GiflibAnimation gif = ReadWithGiflib(gifs[0].string());
  int hundredths = 0;
  for (int delay : gif.Delays) hundredths += delay;
  EXPECT_EQ(hundredths, spooled);
  EXPECT_GE(gif.Frames.size(), 100u);
}

}  // namespace
}  // namespace quillon::testing
