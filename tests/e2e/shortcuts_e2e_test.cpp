// The global shortcuts of the controls section in the real program under Xvfb: a chord that
// cannot work is refused in one message at start, and the shortcuts left work as asked. The
// commands that stand in for them where a desktop's own keys run them reach the running program
// on the session bus.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "support/desktop_test.h"
#include "support/giflib_frames.h"

namespace quillon::testing {
namespace {

using namespace std::chrono_literals;

// The visible windows titled as the program's, the message boxes (dialogs) apart.
struct TProgramWindows {
  std::vector<std::string> Main, Dialogs;
};

class ShortcutsTest : public TDesktopTest {
 protected:
  TProgramWindows ProgramWindows() const {
    TProgramWindows windows;
    for (const std::string& id : desktop_.WindowsNamed()) {
      const bool dialog = desktop_.Run("xprop -id " + id + " _NET_WM_WINDOW_TYPE").find("DIALOG") !=
                          std::string::npos;
      (dialog ? windows.Dialogs : windows.Main).push_back(id);
    }
    return windows;
  }

  // Starts the program with these shortcuts and returns how many messages it shows at start,
  // having closed them. The texts are the unit tests' business: a message box shows no text to
  // xdotool.
  size_t StartWith(const std::string& startStop, const std::string& pauseResume,
                   const std::vector<std::string>& arguments = {}) {
    folder_.WriteSettings({"[Controls]", "StartStop=" + startStop, "PauseResume=" + pauseResume});
    quillon_ = &StartQuillon(arguments);
    TProgramWindows windows;
    EXPECT_TRUE(WaitFor([&] { return !(windows = ProgramWindows()).Main.empty(); }, 20s));
    // A message comes up right after the window; a second one would follow it.
    WaitFor([&] { return !(windows = ProgramWindows()).Dialogs.empty(); }, 3s);
    std::this_thread::sleep_for(1s);
    const size_t messages = ProgramWindows().Dialogs.size();
    for (const std::string& dialog : ProgramWindows().Dialogs)
      desktop_.Run("xdotool windowfocus --sync " + dialog + " key Return");
    EXPECT_TRUE(WaitFor([&] { return ProgramWindows().Dialogs.empty(); }, 10s));
    return messages;
  }

  TChildProcess* quillon_ = nullptr;
};

TEST_F(ShortcutsTest, AChordUsedTwiceIsRefusedOnceAndTheFirstRecords) {
  EXPECT_EQ(StartWith("Ctrl+Alt+Shift+F8", "shift+ctrl+alt+f8"), 1u);

  // The chord starts and stops; nothing pauses the recording in between.
  desktop_.Keys("ctrl+alt+shift+F8");
  std::this_thread::sleep_for(2s);
  desktop_.Keys("ctrl+alt+shift+F8");
  const GiflibAnimation gif = folder_.WaitForGif();
  ASSERT_FALSE(gif.Frames.empty()) << "nothing was saved";
  const int recordedCs = std::accumulate(gif.Delays.begin(), gif.Delays.end(), 0);
  EXPECT_GE(recordedCs, 150) << "the recording was paused at once";
}

// Ctrl+Alt+F1 would be grabbed without a word on Xvfb, which keeps no text consoles.
TEST_F(ShortcutsTest, AChordTheXServerKeepsIsRefusedInOneMessage) {
  EXPECT_EQ(StartWith("Ctrl+Alt+F1", "Ctrl+Alt+Shift+F10"), 1u);
  quillon_->Kill();
  EXPECT_EQ(StartWith("Ctrl+Alt+F1", "Ctrl+Alt+BackSpace"), 1u);
}

TEST_F(ShortcutsTest, CommandsOfTheCommandLineStartPauseAndStopTheRunningProgram) {
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
  // With none running, --start-stop starts the program and records nothing yet.
  EXPECT_EQ(StartWith("Ctrl+Alt+Shift+F8", "Ctrl+Alt+Shift+F7", {"--start-stop"}), 0u);
  const auto command = [&](const std::string& option) {
    return Start({folder_.Program(), option}).WaitForExit(10s);
  };
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(command("--start-stop"), 0);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(command("--pause-resume"), 0);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(command("--pause-resume"), 0);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(command("--start-stop"), 0);
  const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
  const GiflibAnimation gif = folder_.WaitForGif();
  ASSERT_FALSE(gif.Frames.empty()) << "nothing was saved";
  const int recordedCs = std::accumulate(gif.Delays.begin(), gif.Delays.end(), 0);
  EXPECT_GE(recordedCs, 150) << "the recording did not run between the commands";
  EXPECT_LE(recordedCs * 10, elapsedMs - 1000) << "the pause is in the GIF";
  EXPECT_EQ(ProgramWindows().Main.size(), 1u) << "a command started a second program";
}

}  // namespace
}  // namespace quillon::testing
