// The window's controls driven as a person would on a desktop with a window manager (run under
// with_openbox.sh): the global shortcut from the player, a setting changed while the program
// runs, the folder button's minimise, the size dialog opened from the player, the save of a
// recording left by a crash. The window is never placed from outside.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "recording/recorder.h"
#include "recording/spool_file.h"
#include "screen_painter.h"
#include "session/toolbar_geometry.h"
#include "shared/halftone_palette.h"
#include "support/desktop_driver.h"
#include "support/giflib_frames.h"
#include "support/test_folder.h"

extern char** environ;

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kEdge = kViewfinderBorder;
constexpr int kToolbar = kToolbarHeight;
constexpr const char* kStartStopKeys = "ctrl+alt+shift+F9";

// The pointer's spot on the button at `left` of the toolbar of the window at `place`.
std::pair<int, int> ButtonAt(const TTruePlace& place, int left) {
  const int inset = place.Top == 0 ? kEdge : 0;  // the viewfinder draws its sizing frame
  return {place.X + inset + left + kButtonSide / 2, place.Y + place.Height - inset - kToolbar / 2};
}

void ClickButton(const TTruePlace& place, int left) {
  const auto [x, y] = ButtonAt(place, left);
  Click(x, y);
}

std::string MainWindowId() {
  const std::string ids = Shell("xdotool search --name '^Quillon v1.0$' 2>/dev/null");
  return ids.substr(0, ids.find('\n'));
}

// "Normal", "Iconic" or "" as the window manager has the window with `id`.
std::string WmState(const std::string& id) {
  const std::string state = Shell("xprop -id " + id + " WM_STATE 2>/dev/null");
  for (const char* name : {"Normal", "Iconic"})
    if (state.find(std::string("window state: ") + name) != std::string::npos) return name;
  return "";
}

// How many pixels of `frame` (the area at left, top, width x height of the screen) differ from
// the painted screen's still background, mapped to the halftone palette.
int PixelsOffTheScreen(const std::vector<uint32_t>& frame, int left, int top, int width,
                       int height) {
  int off = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TRgb still = TScreenPainter::ColorAt(left + x, top + y, 0);
      if (still != TScreenPainter::ColorAt(left + x, top + y, 1)) continue;  // the changing block
      const TRgb expected = HalftonePalette()[NearestHalftoneIndex(still)];
      const uint32_t rgb = uint32_t(expected.R) << 16 | uint32_t(expected.G) << 8 | expected.B;
      off += frame[size_t(y) * width + x] != rgb;
    }
  return off;
}

// How many pixels of the screen row `y` from `left`, `width` long, show the progress bar's green.
int GreenPixelsInRow(xcb_connection_t* c, xcb_window_t root, int left, int y, int width) {
  xcb_get_image_reply_t* image =
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(left),
                                        int16_t(y), uint16_t(width), 1, ~0u),
                          nullptr);
  if (!image) return 0;
  int green = 0;
  const uint8_t* p = xcb_get_image_data(image);  // blue, green, red, unused
  for (int x = 0; x < width && (x + 1) * 4 <= xcb_get_image_data_length(image); ++x, p += 4)
    green += p[0] == 0 && p[1] == 0x80 && p[2] == 0;
  free(image);
  return green;
}

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_NE(Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id"), std::string::npos)
        << "no window manager is running";
    // A copy, so the program folder is this fresh, writable folder.
    fs::copy_file(fs::path(QUILLON_BUILD_DIR) / "quillon", folder_ / "quillon");
    painter_ = std::make_unique<TScreenPainter>();
    ASSERT_TRUE(painter_->Started());
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Starts the program and returns the viewfinder where the window manager put it.
  TTruePlace StartQuillon() {
    const std::string program = (folder_ / "quillon").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ), 0);
    std::optional<TTruePlace> place;
    EXPECT_TRUE(WaitFor([&] { return (place = TruePlace()).has_value(); }, 20s))
        << "no Quillon window";
    std::this_thread::sleep_for(1s);  // the window manager has placed it
    place = TruePlace();
    return place.value_or(TTruePlace());
  }

  // Drags the viewfinder by its toolbar until its hole covers the painted block, whose pictures
  // change; where it is then.
  TTruePlace MoveOverTheBlock(const TTruePlace& place) {
    const auto [x, y] = ButtonAt(place, 300);
    SlowDrag(x, y, -80, -120);
    std::optional<TTruePlace> moved;
    EXPECT_TRUE(WaitFor(
        [&] {
          moved = TruePlace();
          return moved && moved->X == place.X - 80 && moved->Y == place.Y - 120;
        },
        10s))
        << "the window did not follow the drag";
    return moved.value_or(TTruePlace());
  }

  // The window once it is the viewfinder (no decorations) or the player (decorated).
  std::optional<TTruePlace> WaitForShape(bool viewfinder) {
    std::optional<TTruePlace> place;
    WaitFor(
        [&] {
          place = TruePlace();
          return place && (place->Top == 0) == viewfinder;
        },
        20s);
    return place && (place->Top == 0) == viewfinder ? place : std::nullopt;
  }

  // The GIFs of the Gifs folder, oldest first, once there are more than `before` (or after a
  // minute).
  std::vector<fs::path> WaitForGifs(size_t before) {
    std::vector<fs::path> gifs;
    WaitFor(
        [&] {
          gifs.clear();
          std::error_code error;
          for (const auto& entry : fs::directory_iterator(folder_ / "Gifs", error))
            if (entry.path().extension() == ".gif") gifs.push_back(entry.path());
          return gifs.size() > before;
        },
        60s);
    std::sort(gifs.begin(), gifs.end(), [](const fs::path& a, const fs::path& b) {
      return fs::last_write_time(a) < fs::last_write_time(b);
    });
    return gifs;
  }

  // Records about `ms` with the Record button of the viewfinder at `place`; the saved GIF.
  GiflibAnimation Record(const TTruePlace& place, std::chrono::milliseconds ms) {
    ClickButton(place, kRecordButtonLeft);
    std::this_thread::sleep_for(ms);
    ClickButton(place, kRecordButtonLeft);
    const std::vector<fs::path> gifs = WaitForGifs(0);
    EXPECT_FALSE(gifs.empty()) << "no GIF saved";
    return gifs.empty() ? GiflibAnimation() : ReadWithGiflib(gifs.back().string());
  }

  TestFolder folder_{"quillon_controls"};
  std::unique_ptr<TScreenPainter> painter_;
  pid_t pid_ = 0;
};

// After a recording the window plays it; the start/stop shortcut makes it the viewfinder again
// at the same place and records the hole there.
TEST_F(ControlsTest, StartStopShortcutInThePlayerRecordsFromTheSameRectangle) {
  const TTruePlace start = MoveOverTheBlock(StartQuillon());
  ASSERT_GT(start.Width, 0);
  Record(start, 800ms);
  const std::optional<TTruePlace> player = WaitForShape(false);
  ASSERT_TRUE(player) << "no player after the recording";

  Shell("xdotool mousemove 5 5");  // the pointer out of the hole
  Shell(std::string("xdotool key ") + kStartStopKeys);
  const std::optional<TTruePlace> viewfinder = WaitForShape(true);
  ASSERT_TRUE(viewfinder) << "the shortcut left the player as it was";
  EXPECT_EQ(viewfinder->Outer(), start.Outer()) << "the viewfinder came back elsewhere";
  std::this_thread::sleep_for(1500ms);
  Shell(std::string("xdotool key ") + kStartStopKeys);

  const std::vector<fs::path> gifs = WaitForGifs(1);
  ASSERT_EQ(gifs.size(), 2u) << "the shortcut recorded nothing";
  const GiflibAnimation gif = ReadWithGiflib(gifs.back().string());
  const int left = start.X + 2 * kEdge, top = start.Y + 2 * kEdge;
  const int width = start.Width - 4 * kEdge, height = start.Height - 4 * kEdge - kToolbar;
  ASSERT_EQ(gif.Width, width);
  ASSERT_EQ(gif.Height, height);
  ASSERT_GE(gif.Frames.size(), 3u);
  // From the first frame on, the hole shows the screen: never the player or the frame.
  for (size_t i = 0; i < gif.Frames.size(); ++i)
    EXPECT_EQ(PixelsOffTheScreen(gif.Frames[i], left, top, width, height), 0) << "frame " << i;
}

// The capture period typed into the settings window makes the next recording's frames, without
// a restart.
TEST_F(ControlsTest, TimerTypedInTheSettingsWindowTimesTheNextRecording) {
  const TTruePlace start = MoveOverTheBlock(StartQuillon());
  ASSERT_GT(start.Width, 0);
  ClickButton(start, kSettingsButtonLeft);
  ASSERT_TRUE(WaitFor([] { return TruePlace("^Seting$").has_value(); }, 10s))
      << "no settings window";
  std::this_thread::sleep_for(300ms);
  // The Timer field is the last control: one step back from the first.
  KeysTo("^Seting$", "shift+Tab ctrl+a 5 0");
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
  const TTruePlace start = StartQuillon();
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

  const std::string id = MainWindowId();
  ClickButton(*player, kShowFileButtonLeft);
  ASSERT_TRUE(WaitFor([&] { return WmState(id) == "Iconic"; }, 10s)) << "not minimised";
  EXPECT_TRUE(WaitFor([&] { return fs::exists(folder_ / "opened"); }, 10s)) << "no folder shown";
  // Restored as a task bar does it; the window manager's restore ends where the window was.
  Shell("xdotool windowactivate " + id);
  const TTruePlace before = *player;
  ASSERT_TRUE(WaitFor(
      [&] {
        player = TruePlace();
        return player && player->Outer() == before.Outer();
      },
      10s))
      << "the desktop could not restore the window";

  for (const bool viewfinder : {true, false, true}) {
    ClickButton(*player, kModeButtonLeft);
    player = WaitForShape(viewfinder);
    ASSERT_TRUE(player) << "the mode switch to the " << (viewfinder ? "viewfinder" : "player")
                        << " left no window on the screen";
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(WmState(MainWindowId()), "Normal");
    player = TruePlace();
    ASSERT_TRUE(player);
  }
}

// "Size and position..." from the player shows the hole the viewfinder has at the same outer
// rectangle: OK without a change brings the viewfinder back exactly where it was.
TEST_F(ControlsTest, SizeDialogFromThePlayerShowsAndKeepsTheHole) {
  const TTruePlace start = StartQuillon();
  ASSERT_GT(start.Width, 0);
  ClickButton(start, kModeButtonLeft);
  const std::optional<TTruePlace> player = WaitForShape(false);
  ASSERT_TRUE(player) << "no player";
  std::this_thread::sleep_for(500ms);

  Shell("xdotool mousemove " + std::to_string(player->X + player->Width / 2) + " " +
        std::to_string(player->Y + player->Height / 3) + " click 3");
  std::this_thread::sleep_for(500ms);
  Shell("xdotool key --delay 100 Down Down Down Down Return");  // "Size and position..."
  ASSERT_TRUE(WaitFor([] { return TruePlace("^Size and position$").has_value(); }, 10s))
      << "no size dialog";
  std::this_thread::sleep_for(300ms);
  Shell("xdotool key Return");  // OK, nothing changed

  const std::optional<TTruePlace> viewfinder = WaitForShape(true);
  ASSERT_TRUE(viewfinder) << "no viewfinder after the dialog";
  std::this_thread::sleep_for(500ms);
  const std::optional<TTruePlace> settled = TruePlace();
  ASSERT_TRUE(settled);
  EXPECT_EQ(std::tie(settled->X, settled->Y, settled->Width, settled->Height),
            std::tie(start.X, start.Y, start.Width, start.Height))
      << "the hole changed: the viewfinder is at " << settled->X << "," << settled->Y << " "
      << settled->Width << "x" << settled->Height;
}

// A recording a crash left is saved at the next start as a stopped one is: the progress bar moves
// in the window while it is written.
TEST_F(ControlsTest, RecoverySaveAtStartShowsItsProgress) {
  {
    TRecorder crashed;  // destroyed without a stop, as at a crash: the spool stays
    crashed.SpoolFolder = folder_.Path().string();
    crashed.DropFramesWhenBehind = false;
    TBitmap frame(640, 400, TPixelFormat::Pf8);
    frame.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
    uint32_t seed = 1;
    for (int i = 0; i < 80; ++i) {
      for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
          seed = seed * 1664525u + 1013904223u;
          frame.Row(y)[x] = uint8_t(seed >> 24);
        }
      crashed.AddCapturedFrame(frame, 10);
    }
  }
  ASSERT_EQ(FindSpools(folder_.Path().string()).size(), 1u);
  const TTruePlace place = StartQuillon();
  ASSERT_GT(place.Width, 0);
  ASSERT_TRUE(WaitFor([] { return TruePlace("^Unsaved recording$").has_value(); }, 20s))
      << "no question about the unsaved recording";
  Shell("xdotool search --onlyvisible --name '^Unsaved recording$' windowactivate --sync");
  Shell("xdotool key Return");  // Yes

  // The bar's row, a few pixels above the viewfinder's bottom edge, read until the save ends.
  int screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::set<int> lengths;
  const auto end = std::chrono::steady_clock::now() + 120s;
  while (!FindSpools(folder_.Path().string()).empty() && std::chrono::steady_clock::now() < end) {
    if (const int green =
            GreenPixelsInRow(c, root, place.X, place.Y + place.Height - kEdge - 3, place.Width))
      lengths.insert(green);
    std::this_thread::sleep_for(10ms);
  }
  xcb_disconnect(c);
  RecordProperty("bar_lengths_seen", int(lengths.size()));
  EXPECT_TRUE(FindSpools(folder_.Path().string()).empty()) << "the recording was not saved";
  EXPECT_EQ(WaitForGifs(0).size(), 1u);
  EXPECT_GE(lengths.size(), 2u) << "the progress bar did not move during the save";
}

// Escape (or closing the box) at the question about a left-over recording deletes nothing: only
// No does.
TEST_F(ControlsTest, EscapeAtTheRecoveryQuestionKeepsTheRecording) {
  {
    TRecorder crashed;  // destroyed without a stop, as at a crash: the spool stays
    crashed.SpoolFolder = folder_.Path().string();
    TBitmap frame(64, 48, TPixelFormat::Pf8);
    frame.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
    for (int i = 0; i < 3; ++i) {
      for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) frame.Row(y)[x] = uint8_t(20 + i + (y > x));
      crashed.AddCapturedFrame(frame, 10);
    }
  }
  ASSERT_EQ(FindSpools(folder_.Path().string()).size(), 1u);
  ASSERT_GT(StartQuillon().Width, 0);
  ASSERT_TRUE(WaitFor([] { return TruePlace("^Unsaved recording$").has_value(); }, 20s))
      << "no question about the unsaved recording";
  Shell("xdotool search --onlyvisible --name '^Unsaved recording$' windowactivate --sync");
  Shell("xdotool key Escape");
  ASSERT_EQ(WaitForGifs(0).size(), 1u) << "the recording was deleted";
  EXPECT_TRUE(FindSpools(folder_.Path().string()).empty());
}

}  // namespace
}  // namespace quillon::testing
