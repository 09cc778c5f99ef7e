// The window's controls driven as a person would on a desktop with a window manager (run under
// with_openbox.sh): the global shortcut from the player, a setting changed while the program
// runs, the settings window and the Gifs list in front of it, the folder button's minimise, the
// size dialog opened from the player, the save of a recording left by a crash. The window is never
// placed from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "recording/spool_file.h"
#include "support/child_process.h"
#include "support/crashed_recording.h"
#include "support/desktop_test.h"
#include "support/giflib_frames.h"
#include "support/halftone_rgb.h"
#include "support/main_window.h"
#include "support/program_folder.h"
#include "support/record_by_hand.h"
#include "support/screen_painter.h"
#include "support/screen_row.h"
#include "support/x_desktop.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kStartStopKeys = "ctrl+alt+shift+F9";
constexpr const char* kRecoveryTitle = "^Unsaved recording$";

// The pointer's spot on the button at `left` of the toolbar of the window at `place`: the
// viewfinder is the undecorated shape.
TPoint ButtonOf(const TTruePlace& place, int left) {
  return place.Top == 0 ? ViewfinderButton(place, left) : PlayerButton(place, left);
}

// "Normal", "Iconic" or "" as the window manager has the window with `id`.
std::string WmState(const std::string& id) {
  const std::string state = OutputOf("xprop -id " + id + " WM_STATE 2>/dev/null");
  for (const char* name : {"Normal", "Iconic"})
    if (state.find(std::string("window state: ") + name) != std::string::npos) return name;
  return "";
}

// How many pixels of `frame` (the area `hole` of the screen) differ from the painted screen's
// still background, mapped to the halftone palette.
int PixelsOffTheScreen(const std::vector<uint32_t>& frame, const TWindowPlace& hole) {
  int off = 0;
  for (int y = 0; y < hole.Height; ++y)
    for (int x = 0; x < hole.Width; ++x) {
      const TRgb still = TScreenPainter::ColorAt(hole.X + x, hole.Y + y, 0);
      if (still != TScreenPainter::ColorAt(hole.X + x, hole.Y + y, 1)) continue;  // the block
      off += frame[size_t(y) * hole.Width + x] != HalftoneOf(still);
    }
  return off;
}

class ControlsTest : public TDesktopTest {
 protected:
  ControlsTest() : TDesktopTest(true) {}
  void SetUp() override {
    TDesktopTest::SetUp();
    painter_ = std::make_unique<TScreenPainter>();
    ASSERT_TRUE(painter_->Started());
  }

  // Drags the viewfinder by its toolbar until its hole covers the painted block, whose pictures
  // change; where it is then.
  TTruePlace MoveOverTheBlock(TTruePlace place) const {
    EXPECT_TRUE(desktop_.DragWindow(place, ToolbarGrip(place), -80, -120, [&] {
      return desktop_.TruePlace();
    })) << "the window did not follow the drag";
    return place;
  }

  // The window once it is the viewfinder (no decorations) or the player (decorated).
  std::optional<TTruePlace> WaitForShape(bool viewfinder) const {
    std::optional<TTruePlace> place;
    WaitFor(
        [&] {
          place = desktop_.TruePlace();
          return place && (place->Top == 0) == viewfinder;
        },
        20s);
    return place && (place->Top == 0) == viewfinder ? place : std::nullopt;
  }

  // Records about `ms` with the Record button of the viewfinder at `place`; the saved GIF.
  GiflibAnimation Record(const TTruePlace& place, std::chrono::milliseconds ms) const {
    return RecordByHand(desktop_, ViewfinderButton(place, kRecordButtonLeft), ms, folder_);
  }

  // Whether the window manager stacks the window titled `title` above the main window.
  bool StackedAboveTheMainWindow(const std::string& title) const {
    const std::vector<std::string> titles = desktop_.StackedTitles();
    const auto own = std::find(titles.begin(), titles.end(), title);
    const auto main = std::find(titles.begin(), titles.end(), "Quillon v1.0");
    return own != titles.end() && main != titles.end() && own > main;
  }

  std::unique_ptr<TScreenPainter> painter_;
};

// After a recording the window plays it; the start/stop shortcut makes it the viewfinder again
// at the same place and records the hole there.
TEST_F(ControlsTest, StartStopShortcutInThePlayerRecordsFromTheSameRectangle) {
  const TTruePlace start = MoveOverTheBlock(StartPlaced());
  ASSERT_GT(start.Width, 0);
  Record(start, 800ms);
  const std::optional<TTruePlace> player = WaitForShape(false);
  ASSERT_TRUE(player) << "no player after the recording";

  desktop_.Run("xdotool mousemove 5 5");  // the pointer out of the hole
  desktop_.Keys(kStartStopKeys);
  const std::optional<TTruePlace> viewfinder = WaitForShape(true);
  ASSERT_TRUE(viewfinder) << "the shortcut left the player as it was";
  EXPECT_EQ(viewfinder->Outer(), start.Outer()) << "the viewfinder came back elsewhere";
  std::this_thread::sleep_for(1500ms);
  desktop_.Keys(kStartStopKeys);

  const std::vector<fs::path> gifs = folder_.WaitForGifs(1);
  ASSERT_EQ(gifs.size(), 2u) << "the shortcut recorded nothing";
  const GiflibAnimation gif = ReadWithGiflib(gifs.back().string());
  const TWindowPlace hole = HoleOf(start);
  ASSERT_EQ(gif.Width, hole.Width);
  ASSERT_EQ(gif.Height, hole.Height);
  ASSERT_GE(gif.Frames.size(), 3u);
  // From the first frame on, the hole shows the screen: never the player or the frame.
  for (size_t i = 0; i < gif.Frames.size(); ++i)
    EXPECT_EQ(PixelsOffTheScreen(gif.Frames[i], hole), 0) << "frame " << i;
}

// The capture period typed into the settings window makes the next recording's frames, without
// a restart.
TEST_F(ControlsTest, TimerTypedInTheSettingsWindowTimesTheNextRecording) {
  const TTruePlace start = MoveOverTheBlock(StartPlaced());
  ASSERT_GT(start.Width, 0);
  desktop_.Click(ButtonOf(start, kSettingsButtonLeft));
  ASSERT_TRUE(WaitFor([&] { return desktop_.TruePlace("^Seting$").has_value(); }, 10s))
      << "no settings window";
  std::this_thread::sleep_for(300ms);
  // The Timer field is the last control: one step back from the first.
  desktop_.KeysTo("^Seting$", "shift+Tab ctrl+a 5 0");
  std::this_thread::sleep_for(300ms);

  const GiflibAnimation gif = Record(start, 1500ms);
  ASSERT_GE(gif.Delays.size(), 3u) << ::testing::PrintToString(gif.Delays);
  std::vector<int> delays = gif.Delays;
  std::nth_element(delays.begin(), delays.begin() + delays.size() / 2, delays.end());
  EXPECT_LE(delays[delays.size() / 2], 10)
      << "frames at the old period: " << ::testing::PrintToString(gif.Delays);
}

// The folder button minimises the window once; restored by the desktop, the window stays up
// through every mode switch.
// The settings window and the Gifs list open where they always do, near the top left. The main
// window, kept above other windows, covers neither when it stands there, in either shape.
TEST_F(ControlsTest, SettingsAndGifsListOpenInFrontOfTheWindowStandingWhereTheyOpen) {
  TTruePlace place = StartPlaced();
  ASSERT_GT(place.Width, 0);
  // Its frame under both, its toolbar below them.
  ASSERT_TRUE(desktop_.DragWindow(place, ToolbarGrip(place), 60 - place.X, 120 - place.Y, [&] {
    return desktop_.TruePlace();
  })) << "the window did not follow the drag";
  desktop_.Click(ButtonOf(place, kSettingsButtonLeft));
  EXPECT_TRUE(WaitFor([&] { return StackedAboveTheMainWindow("Seting"); }, 10s))
      << "the settings window is beneath the viewfinder";

  desktop_.Click(ButtonOf(place, kModeButtonLeft));
  const std::optional<TTruePlace> player = WaitForShape(false);
  ASSERT_TRUE(player) << "no player";
  std::this_thread::sleep_for(500ms);
  desktop_.ChooseFromPopup(PlayerPicture(*player), 0);  // "Open gif list"
  EXPECT_TRUE(WaitFor([&] { return StackedAboveTheMainWindow("Gifs list"); }, 10s))
      << "the Gifs list is beneath the player";
}

TEST_F(ControlsTest, FolderButtonMinimisesOnceAndModeSwitchesKeepTheWindowUp) {
  // The file manager the button asks for: none on the session bus, a stand-in on the path.
  const fs::path bin = folder_ / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$@\" >> '" << (folder_ / "opened").string()
                                  << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::optional<std::string> sessionBus =
      bus ? std::optional<std::string>(bus) : std::nullopt;
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  const TTruePlace start = StartPlaced();
  setenv("PATH", path.c_str(), 1);
  if (sessionBus)
    setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus->c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_GT(start.Width, 0);
  Record(start, 800ms);
  std::optional<TTruePlace> player = WaitForShape(false);
  ASSERT_TRUE(player) << "no player after the recording";
  std::this_thread::sleep_for(500ms);

  const std::string id = desktop_.WindowsNamed().at(0);
  desktop_.Click(ButtonOf(*player, kShowFileButtonLeft));
  ASSERT_TRUE(WaitFor([&] { return WmState(id) == "Iconic"; }, 10s)) << "not minimised";
  EXPECT_TRUE(WaitFor([&] { return fs::exists(folder_ / "opened"); }, 10s)) << "no folder shown";
  // Restored as a task bar does it; the window manager's restore ends where the window was.
  desktop_.Run("xdotool windowactivate " + id);
  const TTruePlace before = *player;
  ASSERT_TRUE(WaitFor(
      [&] {
        player = desktop_.TruePlace();
        return player && player->Outer() == before.Outer();
      },
      10s))
      << "the desktop could not restore the window";

  for (const bool viewfinder : {true, false, true}) {
    desktop_.Click(ButtonOf(*player, kModeButtonLeft));
    player = WaitForShape(viewfinder);
    ASSERT_TRUE(player) << "the mode switch to the " << (viewfinder ? "viewfinder" : "player")
                        << " left no window on the screen";
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(WmState(desktop_.WindowsNamed().at(0)), "Normal");
    player = desktop_.TruePlace();
    ASSERT_TRUE(player);
  }
}

// "Size and position..." from the player shows the hole the viewfinder has at the same outer
// rectangle: OK without a change brings the viewfinder back exactly where it was.
TEST_F(ControlsTest, SizeDialogFromThePlayerShowsAndKeepsTheHole) {
  const TTruePlace start = StartPlaced();
  ASSERT_GT(start.Width, 0);
  desktop_.Click(ButtonOf(start, kModeButtonLeft));
  const std::optional<TTruePlace> player = WaitForShape(false);
  ASSERT_TRUE(player) << "no player";
  std::this_thread::sleep_for(500ms);

  desktop_.ChooseFromPopup(PlayerPicture(*player), 3);  // "Size and position..."
  ASSERT_TRUE(WaitFor([&] { return desktop_.TruePlace("^Size and position$").has_value(); }, 10s))
      << "no size dialog";
  std::this_thread::sleep_for(300ms);
  desktop_.Keys("Return");  // OK, nothing changed

  const std::optional<TTruePlace> viewfinder = WaitForShape(true);
  ASSERT_TRUE(viewfinder) << "no viewfinder after the dialog";
  std::this_thread::sleep_for(500ms);
  const std::optional<TTruePlace> settled = desktop_.TruePlace();
  ASSERT_TRUE(settled);
  EXPECT_EQ(TWindowPlace(*settled), start)
      << "the hole changed: the viewfinder is at " << settled->X << "," << settled->Y << " "
      << settled->Width << "x" << settled->Height;
}

// A recording a crash left is saved at the next start as a stopped one is: the progress bar moves
// in the window while it is written.
TEST_F(ControlsTest, RecoverySaveAtStartShowsItsProgress) {
  LeaveACrashedRecording(folder_.Path().string(), 80, 640, 400, true);
  ASSERT_EQ(FindSpools(folder_.Path().string()).size(), 1u);
  const TTruePlace place = StartPlaced();
  ASSERT_GT(place.Width, 0);
  ASSERT_TRUE(WaitFor([&] { return desktop_.TruePlace(kRecoveryTitle).has_value(); }, 20s))
      << "no question about the unsaved recording";
  desktop_.Activate(kRecoveryTitle);
  desktop_.Keys("Return");  // Yes

  // The bar's row read until the save ends.
  std::set<int> lengths;
  const auto end = std::chrono::steady_clock::now() + 120s;
  while (!FindSpools(folder_.Path().string()).empty() && std::chrono::steady_clock::now() < end) {
    if (const int green = ProgressShown(place)) lengths.insert(green);
    std::this_thread::sleep_for(10ms);
  }
  RecordProperty("bar_lengths_seen", int(lengths.size()));
  EXPECT_TRUE(FindSpools(folder_.Path().string()).empty()) << "the recording was not saved";
  EXPECT_EQ(folder_.WaitForGifs(0).size(), 1u);
  EXPECT_GE(lengths.size(), 2u) << "the progress bar did not move during the save";
}

// Escape (or closing the box) at the question about a left-over recording deletes nothing: only
// No does.
TEST_F(ControlsTest, EscapeAtTheRecoveryQuestionKeepsTheRecording) {
  LeaveACrashedRecording(folder_.Path().string(), 3, 64, 48, false);
  ASSERT_EQ(FindSpools(folder_.Path().string()).size(), 1u);
  ASSERT_GT(StartPlaced().Width, 0);
  ASSERT_TRUE(WaitFor([&] { return desktop_.TruePlace(kRecoveryTitle).has_value(); }, 20s))
      << "no question about the unsaved recording";
  desktop_.Activate(kRecoveryTitle);
  desktop_.Keys("Escape");
  ASSERT_EQ(folder_.WaitForGifs(0).size(), 1u) << "the recording was deleted";
  // The spool goes only after the GIF is in place, so a moment later.
  EXPECT_TRUE(WaitFor([&] { return FindSpools(folder_.Path().string()).empty(); }, 10s))
      << "the saved recording's spool is still there";
}

}  // namespace
}  // namespace quillon::testing
