// The global shortcuts of the controls section in the real program under Xvfb: a chord that
// cannot work is refused in one message at start, and the shortcuts left work as asked.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/desktop_driver.h"
#include "support/giflib_frames.h"
#include "support/test_folder.h"

extern char** environ;

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The visible windows titled as the program's, the message boxes (dialogs) apart.
struct TProgramWindows {
  std::vector<std::string> Main, Dialogs;
};

TProgramWindows ProgramWindows() {
  TProgramWindows windows;
  std::istringstream ids(Shell("xdotool search --onlyvisible --name '^Quillon v1.0$' 2>/dev/null"));
  for (std::string id; std::getline(ids, id);) {
    const bool dialog =
        Shell("xprop -id " + id + " _NET_WM_WINDOW_TYPE").find("DIALOG") != std::string::npos;
    (dialog ? windows.Dialogs : windows.Main).push_back(id);
  }
  return windows;
}

class ShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    fs::copy_file(fs::path(QUILLON_BUILD_DIR) / "quillon", folder_ / "quillon");
  }
  void TearDown() override { Stop(); }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  // Starts the program with these shortcuts and returns how many messages it shows at start,
  // having closed them. The texts are the unit tests' business: a message box shows no text to
  // xdotool.
  size_t StartWith(const std::string& startStop, const std::string& pauseResume) {
    std::ofstream(folder_ / "Setings.ini")
        << "[Controls]\r\nStartStop=" << startStop << "\r\nPauseResume=" << pauseResume << "\r\n";
    const std::string program = (folder_ / "quillon").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ), 0);
    TProgramWindows windows;
    EXPECT_TRUE(WaitFor([&] { return !(windows = ProgramWindows()).Main.empty(); }, 20s));
    // A message comes up right after the window; a second one would follow it.
    WaitFor([&] { return !(windows = ProgramWindows()).Dialogs.empty(); }, 3s);
    std::this_thread::sleep_for(1s);
    const size_t messages = ProgramWindows().Dialogs.size();
    for (const std::string& dialog : ProgramWindows().Dialogs)
      Shell("xdotool windowfocus --sync " + dialog + " key Return");
    EXPECT_TRUE(WaitFor([] { return ProgramWindows().Dialogs.empty(); }, 10s));
    return messages;
  }

  // The GIF the recording made, once there is one (or after a minute).
  std::optional<GiflibAnimation> WaitForGif() {
    std::optional<fs::path> gif;
    WaitFor(
        [&] {
          std::error_code error;
          for (const auto& entry : fs::directory_iterator(folder_ / "Gifs", error))
            if (entry.path().extension() == ".gif") gif = entry.path();
          return gif.has_value();
        },
        60s);
    if (!gif) return std::nullopt;
    std::this_thread::sleep_for(500ms);
    return ReadWithGiflib(gif->string());
  }

  TestFolder folder_{"quillon_shortcuts"};
  pid_t pid_ = 0;
};

TEST_F(ShortcutsTest, AChordUsedTwiceIsRefusedOnceAndTheFirstRecords) {
  EXPECT_EQ(StartWith("Ctrl+Alt+Shift+F8", "shift+ctrl+alt+f8"), 1u);

  // The chord starts and stops; nothing pauses the recording in between.
  Shell("xdotool key ctrl+alt+shift+F8");
  std::this_thread::sleep_for(2s);
  Shell("xdotool key ctrl+alt+shift+F8");
  const std::optional<GiflibAnimation> gif = WaitForGif();
  ASSERT_TRUE(gif) << "nothing was saved";
  const int recordedCs = std::accumulate(gif->Delays.begin(), gif->Delays.end(), 0);
  EXPECT_GE(recordedCs, 150) << "the recording was paused at once";
}

// Ctrl+Alt+F1 would be grabbed without a word on Xvfb, which keeps no text consoles.
TEST_F(ShortcutsTest, AChordTheXServerKeepsIsRefusedInOneMessage) {
  EXPECT_EQ(StartWith("Ctrl+Alt+F1", "Ctrl+Alt+Shift+F10"), 1u);
  Stop();
  EXPECT_EQ(StartWith("Ctrl+Alt+F1", "Ctrl+Alt+BackSpace"), 1u);
}

}  // namespace
}  // namespace quillon::testing
