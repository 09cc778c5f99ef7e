// A minute of recording a busy area at Timer 50 in the real program under Xvfb: its memory stays
// small while the frames go to the spool, and after a kill the next start offers the recording
// and saves it on Return.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "e2e/screen_painter.h"
#include "recording/spool_file.h"
#include "recording/spool_reader.h"
#include "session/toolbar_geometry.h"
#include "support/desktop_driver.h"
#include "support/giflib_frames.h"
#include "support/test_folder.h"

extern char** environ;

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kEdge = kViewfinderBorder, kToolbar = kToolbarHeight;
constexpr const char* kMainWindow = "^Quillon v1.0$";

// Resident memory of a process in MB, from /proc; 0 once it is gone.
double ResidentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

class LongTake : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    // A copy, so the program folder is this fresh folder; a capture every 50 ms.
    fs::copy_file(fs::path(QUILLON_BUILD_DIR) / "quillon", folder_ / "quillon");
    std::ofstream(folder_ / "Setings.ini")
        << "[Optimization]\r\nCrop=1\r\nMerge=1\r\nCleanup=1\r\nColorMap=1\r\n"
           "ColorReduction=2\r\nTimer=50\r\n";
    painter_ = std::make_unique<TScreenPainter>();
    ASSERT_TRUE(painter_->Started());
  }
  void TearDown() override { Kill(); }

  void Start() {
    const std::string program = (folder_ / "quillon").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ), 0);
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  std::vector<fs::path> Gifs() const {
    std::vector<fs::path> gifs;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_ / "Gifs", error))
      gifs.push_back(entry.path());
    return gifs;
  }

  TestFolder folder_{"quillon_long_take"};
  std::unique_ptr<TScreenPainter> painter_;
  pid_t pid_ = 0;
};

TEST_F(LongTake, AMinuteAtTimer50StaysSmallAndIsRecoveredAfterAKill) {
  Start();
  std::optional<WindowPlace> window;
  ASSERT_TRUE(WaitFor([&] { return (window = FindWindow(kMainWindow)).has_value(); }, 20s));
  // The see-through area over the painted block, whose pattern changes every 20 ms.
  const int toolbarY = window->Height - kEdge - kToolbar / 2, target = 100;
  Drag(window->X + 300, window->Y + toolbarY, target + 300, target + toolbarY);
  ASSERT_TRUE(WaitFor(
      [&] {
        window = FindWindow(kMainWindow);
        return window && window->X == target && window->Y == target;
      },
      10s));
  ASSERT_GE(window->X + window->Width, TScreenPainter::kBlockLeft + TScreenPainter::kBlockWidth);

  const double before = ResidentMb(pid_);
  Click(target + kEdge + kRecordButtonLeft + kButtonSide / 2, target + toolbarY);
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
    peak = std::max(peak, ResidentMb(pid_));
  Kill();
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
  Start();
  ASSERT_TRUE(WaitFor([] { return FindWindow("^Unsaved recording$").has_value(); }, 30s))
      << "no question about the unsaved recording";
  KeysTo("^Unsaved recording$", "Return");
  // The spool goes once the GIF is in place.
  ASSERT_TRUE(WaitFor([&] { return !fs::exists(folder_ / ".recording.spool"); }, 240s))
      << "the recording was not saved";
  const std::vector<fs::path> gifs = Gifs();
  ASSERT_EQ(gifs.size(), 1u);
  const GiflibAnimation gif = ReadWithGiflib(gifs[0].string());
  int hundredths = 0;
  for (int delay : gif.Delays) hundredths += delay;
  EXPECT_EQ(hundredths, spooled);
  EXPECT_GE(gif.Frames.size(), 100u);
}

}  // namespace
}  // namespace quillon::testing
