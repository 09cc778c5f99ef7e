// The save and the end of a take, driven as a person would on a desktop with a window manager
// (run under with_openbox.sh): a save cancelled from its progress bar, a take thrown away with
// Escape. The window is never placed from outside.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "recording/recorder.h"
#include "recording/spool_file.h"
#include "session/toolbar_geometry.h"
#include "shared/halftone_palette.h"
#include "support/desktop_driver.h"
#include "support/test_folder.h"

extern char** environ;

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kEdge = kViewfinderBorder;
constexpr int kToolbar = kToolbarHeight;

void ClickToolbar(const TTruePlace& place, int left) {
  Click(place.X + kEdge + left + kButtonSide / 2, place.Y + place.Height - kEdge - kToolbar / 2);
}

// How many pixels of the screen row `y` from `left`, `width` long, show the progress bar's green.
int GreenPixelsInRow(int left, int y, int width) {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_get_image_reply_t* image =
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(left),
                                        int16_t(y), uint16_t(width), 1, ~0u),
                          nullptr);
  int green = 0;
  if (image) {
    const uint8_t* p = xcb_get_image_data(image);  // blue, green, red, unused
    for (int x = 0; x < width && (x + 1) * 4 <= xcb_get_image_data_length(image); ++x, p += 4)
      green += p[0] == 0 && p[1] == 0x80 && p[2] == 0;
    free(image);
  }
  xcb_disconnect(c);
  return green;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_NE(Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id"), std::string::npos)
        << "no window manager is running";
    // A copy, so the program folder is this fresh, writable folder.
    fs::copy_file(fs::path(QUILLON_BUILD_DIR) / "quillon", folder_ / "quillon");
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

  bool StillRunning() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }
  size_t Spools() const { return FindSpools(folder_.Path().string()).size(); }
  size_t Gifs() const {
    size_t gifs = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path(), error))
      gifs += entry.path().extension() == ".gif";
    return gifs;
  }
  // The green of the save's progress bar, a few pixels above the viewfinder's bottom edge.
  int ProgressShown(const TTruePlace& place) const {
    return GreenPixelsInRow(place.X, place.Y + place.Height - kEdge - 3, place.Width);
  }

  TestFolder folder_{"quillon_session"};
  pid_t pid_ = 0;
};

// A long save (a recording a crash left, saved at the start) is cancelled from its progress bar:
// the window answers meanwhile, no GIF is written, and the spool stays for the next start.
TEST_F(SessionTest, ACancelledSaveLeavesNoFileAndKeepsTheSpool) {
  {
    TRecorder crashed;  // destroyed without a stop, as at a crash: the spool stays
    crashed.SpoolFolder = folder_.Path().string();
    crashed.DropFramesWhenBehind = false;
    TBitmap frame(640, 400, TPixelFormat::Pf8);
    frame.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
    uint32_t seed = 1;
    for (int i = 0; i < 200; ++i) {
      for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
          seed = seed * 1664525u + 1013904223u;
          frame.Row(y)[x] = uint8_t(seed >> 24);
        }
      crashed.AddCapturedFrame(frame, 10);
    }
  }
  ASSERT_EQ(Spools(), 1u);
  const TTruePlace place = StartQuillon();
  ASSERT_GT(place.Width, 0);
  ASSERT_TRUE(WaitFor([] { return TruePlace("^Unsaved recording$").has_value(); }, 20s))
      << "no question about the unsaved recording";
  Shell("xdotool search --onlyvisible --name '^Unsaved recording$' windowactivate --sync");
  Shell("xdotool key Return");  // Yes
  ASSERT_TRUE(WaitFor([&] { return ProgressShown(place) > 0; }, 20s)) << "no save seen";

  ClickToolbar(place, kCancelSaveLeft);
  ASSERT_TRUE(WaitFor([&] { return ProgressShown(place) == 0; }, 60s)) << "the save went on";
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(StillRunning());
  EXPECT_EQ(Gifs(), 0u) << "a cancelled save left a file";
  EXPECT_EQ(Spools(), 1u) << "a cancelled save lost its spool";
  // The window is the idle viewfinder still, where it was.
  const std::optional<TTruePlace> after = TruePlace();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Outer(), place.Outer());
}

// Escape while recording asks first; yes throws the take away: no GIF, no spool, and the window
// records again from the idle viewfinder.
TEST_F(SessionTest, EscapeDiscardsATakeAfterOneQuestion) {
  const TTruePlace place = StartQuillon();
  ASSERT_GT(place.Width, 0);
  ClickToolbar(place, kRecordButtonLeft);
  ASSERT_TRUE(WaitFor([&] { return Spools() == 1; }, 10s)) << "the recording did not start";
  std::this_thread::sleep_for(500ms);

  KeysTo("^Quillon v1.0$", "Escape");
  // The question is a second window with the program's title.
  const auto asked = [] {
    const std::string ids = Shell("xdotool search --onlyvisible --name '^Quillon v1.0$'");
    return std::count(ids.begin(), ids.end(), '\n') >= 2;
  };
  ASSERT_TRUE(WaitFor(asked, 10s)) << "no question";
  std::this_thread::sleep_for(300ms);
  Shell("xdotool key y");
  ASSERT_TRUE(WaitFor([&] { return Spools() == 0; }, 10s)) << "the take's spool is still there";
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(StillRunning());
  EXPECT_EQ(Gifs(), 0u) << "a discarded take was saved";
  EXPECT_EQ(Spools(), 0u);

  // The Record button starts a new take.
  ClickToolbar(place, kRecordButtonLeft);
  EXPECT_TRUE(WaitFor([&] { return Spools() == 1; }, 10s)) << "no new take after the discard";
}

}  // namespace
}  // namespace quillon::testing
