// The real program on a headless GNOME Shell, through XWayland and GNOME's own screen-cast
// portal, driven with xdotool: the first recording asks which monitor to share once, and each
// recording holds exactly the desktop's background beneath the hole, also after a move.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gnome_session.h"
#include "session_app_test.h"
#include "wallpaper.h"

namespace quillon::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

class GnomeAppTest : public TSessionAppTest<TGnomeSession> {
 protected:
  static void SetUpTestSuite() { session_ = std::make_unique<TGnomeSession>(Wallpaper()); }
  static QImage Wallpaper() { return testing::Wallpaper(kWidth, kHeight); }

  bool ShowsTheWallpaperIn(const GiflibAnimation& gif, const TWindowPlace& viewfinder) const {
    return testing::ShowsTheWallpaperIn(gif, HoleOf(viewfinder), Wallpaper());
  }

  // Asks for the window at (x, y) as an X11 client may; Mutter keeps it clear of the top bar
  // and frames it, so it lands near there. Returns where it settled.
  std::optional<TWindowPlace> MoveWindowNear(int x, int y) const {
    const std::vector<std::string> ids = desktop_.WindowsNamed();
    const std::optional<TWindowPlace> before = desktop_.FindWindow();
    if (ids.empty() || !before) return std::nullopt;
    desktop_.Run("xdotool windowmove " + ids[0] + " " + std::to_string(x) + " " +
                 std::to_string(y));
    std::optional<TWindowPlace> now;
    WaitFor([&] { return (now = desktop_.FindWindow()) && now->X != before->X; }, 5s);
    std::this_thread::sleep_for(1s);
    return desktop_.FindWindow();
  }
};

// The portal asks at the first Record, not at start, and the screen is shared (the desktop's
// indicator on) only while a recording runs.
TEST_F(GnomeAppTest, RecordsThroughGnomesPortalWhatTheHoleShowsAlsoAfterAMove) {
  StartQuillon(session_->Environment());
  std::optional<TWindowPlace> window = WaitForWindow();
  ASSERT_TRUE(window) << "no Quillon window";
  EXPECT_EQ(desktop_.WindowsNamed().size(), 1u) << "a message came up";
  EXPECT_FALSE(session_->AsksToShare()) << "asked before any recording";
  EXPECT_EQ(session_->OpenScreenCasts(), 0) << "the screen is shared before any recording";
  int castsWhileRecording = -1;
  EXPECT_TRUE(ShowsTheWallpaperIn(Record(*window,
                                         [&] {
                                           EXPECT_TRUE(session_->ShareTheMonitor(30s))
                                               << "the portal asked nothing";
                                           castsWhileRecording = session_->OpenScreenCasts();
                                         }),
                                  *window))
      << "not the background beneath the hole at " << HoleOf(*window).X << "," << HoleOf(*window).Y;
  EXPECT_EQ(castsWhileRecording, 1);
  EXPECT_TRUE(WaitFor([&] { return session_->OpenScreenCasts() == 0; }, 5s))
      << "the screen is still shared after the save";

  // The window now plays the recording; Mode goes back to the viewfinder.
  desktop_.Click(ViewfinderButton(*window, kModeButtonLeft));
  ASSERT_TRUE(WaitFor([&] { return WaitForWindow() == window; }, 5s));
  const std::optional<TWindowPlace> moved = MoveWindowNear(101, 77);
  ASSERT_TRUE(moved && moved->X < 200) << "the window did not move";
  window = WaitForWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(ShowsTheWallpaperIn(Record(*window), *window))
      << "not the background beneath the hole at " << HoleOf(*window).X << "," << HoleOf(*window).Y;
  EXPECT_FALSE(session_->AsksToShare()) << "the portal asked again";
  std::string token;
  std::getline(std::ifstream(folder_ / ".screencast-token"), token);
  EXPECT_NE(token, "") << "no restore token kept";
}

}  // namespace
}  // namespace quillon::testing
