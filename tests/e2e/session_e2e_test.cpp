// The save and the end of a take, driven as a person would on a desktop with a window manager
// (run under with_openbox.sh): a save cancelled from its progress bar, a take thrown away with
// Escape. The window is never placed from outside.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "recording/spool_file.h"
#include "support/child_process.h"
#include "support/crashed_recording.h"
#include "support/desktop_test.h"
#include "support/main_window.h"
#include "support/program_folder.h"
#include "support/screen_row.h"
#include "support/x_desktop.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SessionTest : public TDesktopTest {
 protected:
  SessionTest() : TDesktopTest(true) {}

  size_t Spools() const { return FindSpools(folder_.Path().string()).size(); }
  size_t Gifs() const {
    size_t gifs = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path(), error))
      gifs += entry.path().extension() == ".gif";
    return gifs;
  }
};

// A long save (a recording a crash left, saved at the start) is cancelled from its progress bar:
// the window answers meanwhile, no GIF is written, and the spool stays for the next start.
TEST_F(SessionTest, ACancelledSaveLeavesNoFileAndKeepsTheSpool) {
  LeaveACrashedRecording(folder_.Path().string(), 200, 640, 400, true);
  ASSERT_EQ(Spools(), 1u);
  TChildProcess& quillon = StartQuillon();
  const TTruePlace place = desktop_.WaitForPlaced();
  ASSERT_GT(place.Width, 0);
  ASSERT_TRUE(WaitFor([&] { return desktop_.TruePlace("^Unsaved recording$").has_value(); }, 20s))
      << "no question about the unsaved recording";
  desktop_.Activate("^Unsaved recording$");
  desktop_.Keys("Return");  // Yes
  ASSERT_TRUE(WaitFor([&] { return ProgressShown(place) > 0; }, 20s)) << "no save seen";

  desktop_.Click(ViewfinderButton(place, kCancelSaveLeft));
  ASSERT_TRUE(WaitFor([&] { return ProgressShown(place) == 0; }, 60s)) << "the save went on";
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(quillon.IsRunning());
  EXPECT_EQ(Gifs(), 0u) << "a cancelled save left a file";
  EXPECT_EQ(Spools(), 1u) << "a cancelled save lost its spool";
  // The window is the idle viewfinder still, where it was.
  const std::optional<TTruePlace> after = desktop_.TruePlace();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Outer(), place.Outer());
}

// Escape while recording asks first; yes throws the take away: no GIF, no spool, and the window
// records again from the idle viewfinder.
TEST_F(SessionTest, EscapeDiscardsATakeAfterOneQuestion) {
  TChildProcess& quillon = StartQuillon();
  const TTruePlace place = desktop_.WaitForPlaced();
  ASSERT_GT(place.Width, 0);
  desktop_.Click(ViewfinderButton(place, kRecordButtonLeft));
  ASSERT_TRUE(WaitFor([&] { return Spools() == 1; }, 10s)) << "the recording did not start";
  std::this_thread::sleep_for(500ms);

  desktop_.KeysTo(kMainWindowTitle, "Escape");
  // The question is a second window with the program's title.
  ASSERT_TRUE(WaitFor([&] { return desktop_.WindowsNamed().size() >= 2; }, 10s)) << "no question";
  std::this_thread::sleep_for(300ms);
  desktop_.Keys("y");
  ASSERT_TRUE(WaitFor([&] { return Spools() == 0; }, 10s)) << "the take's spool is still there";
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(quillon.IsRunning());
  EXPECT_EQ(Gifs(), 0u) << "a discarded take was saved";
  EXPECT_EQ(Spools(), 0u);

  // The Record button starts a new take.
  desktop_.Click(ViewfinderButton(place, kRecordButtonLeft));
  EXPECT_TRUE(WaitFor([&] { return Spools() == 1; }, 10s)) << "no new take after the discard";
}

}  // namespace
}  // namespace quillon::testing
