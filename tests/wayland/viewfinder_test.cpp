// The real program on a headless sway, through XWayland, driven with xdotool: the viewfinder
// floats, its hole shows the wallpaper beneath, and a recording made through wlr-screencopy
// holds exactly what grim sees there. Without any way to see the screen it says so.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "picture_sequence.h"
#include "portal_session.h"
#include "session_app_test.h"
#include "support/halftone_rgb.h"
#include "sway_session.h"
#include "wallpaper.h"

namespace quillon::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

QImage Wallpaper() {
  return testing::Wallpaper(kWidth, kHeight);
}
bool ShowsTheWallpaperIn(const GiflibAnimation& gif, const TWindowPlace& viewfinder) {
  return testing::ShowsTheWallpaperIn(gif, HoleOf(viewfinder), Wallpaper());
}

class WaylandAppTest : public TSessionAppTest<TSwaySession> {
 protected:
  // No borders, so the window's X11 place is where sway puts it in either shape.
  static void SetUpTestSuite() {
    session_ = std::make_unique<TSwaySession>(Wallpaper(), "default_floating_border none\n");
  }

  void SetUp() override {
    TSessionAppTest::SetUp();
    ASSERT_NE(session_->XDisplay(), "") << "no XWayland";
    ASSERT_TRUE(WaitFor([&] { return Painted(); }, 10s)) << "swaybg did not paint";
  }
  virtual bool Painted() const { return session_->Grim(0, 0, kWidth, kHeight) == Wallpaper(); }

  // Starts the program on XWayland; `waylandDisplay` is what it takes for the compositor,
  // `bus` its session bus (by default none, so no portal).
  void StartQuillon(const std::string& waylandDisplay,
                    const std::string& bus = "unix:path=/nonexistent/bus") {
    TSessionAppTest::StartQuillon({"DISPLAY=" + session_->XDisplay(),
                                   "WAYLAND_DISPLAY=" + waylandDisplay,
                                   "DBUS_SESSION_BUS_ADDRESS=" + bus});
  }

  // Places the window at (x, y) as the user does in sway (it takes no place from the program).
  void MoveWindowTo(int x, int y) const {
    ASSERT_TRUE(session_->SwayMsg("[title=^Quillon] move position " + std::to_string(x) + " " +
                                  std::to_string(y)));
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::optional<TWindowPlace> window = desktop_.FindWindow();
          return window && window->X == x && window->Y == y;
        },
        5s));
  }
};

TEST_F(WaylandAppTest, ViewfinderFloatsShowsTheScreenAndRecordsItThroughScreencopy) {
  StartQuillon(session_->WaylandDisplay());
  const std::optional<TWindowPlace> window = WaitForWindow();
  ASSERT_TRUE(window) << "no Quillon window";
  const TWindowPlace hole = HoleOf(*window);
  EXPECT_TRUE(session_->SwayMsg("[floating title=^Quillon] nop")) << "sway tiles the viewfinder";
  EXPECT_LT(hole.Width, kWidth - 4 * kViewfinderBorder);
  EXPECT_EQ(desktop_.WindowsNamed().size(), 1u) << "a message came up";
  ASSERT_GT(hole.Width, 0);
  ASSERT_GT(hole.Height, 0);

  const QImage beneath = Wallpaper().copy(hole.X, hole.Y, hole.Width, hole.Height);
  EXPECT_TRUE(WaitFor(
      [&] { return session_->Grim(hole.X, hole.Y, hole.Width, hole.Height) == beneath; }, 10s))
      << "the hole does not show the wallpaper";

  EXPECT_TRUE(ShowsTheWallpaperIn(Record(*window), *window)) << "not what grim saw in the hole";
}

// Against the real xdg-desktop-portal-wlr where it can start a screen cast (it needs a GPU),
// else against the test's own portal.
TEST_F(WaylandAppTest, RecordsThroughTheScreenCastPortalFirst) {
  std::unique_ptr<TPortalSession> portal =
      TPortalSession::Wlr(session_->WaylandDisplay(), "HEADLESS-1");
  std::string refusal;
  const bool real = portal->Problem().empty() && portal->StartsScreenCast(refusal);
  if (real) {
    std::printf("portal: the real xdg-desktop-portal-wlr\n");
  } else {
    std::printf("portal: the test's own ScreenCast portal (xdg-desktop-portal-wlr: %s)\n",
                (portal->Problem() + refusal).c_str());
    portal = TPortalSession::Fake(kWidth, kHeight);
  }
  ASSERT_EQ(portal->Problem(), "");
  StartQuillon(session_->WaylandDisplay(), portal->BusAddress());
  const std::optional<TWindowPlace> window = WaitForWindow();
  ASSERT_TRUE(window) << "no Quillon window";
  const TWindowPlace hole = HoleOf(*window);
  EXPECT_EQ(desktop_.WindowsNamed().size(), 1u) << "a message came up";

  const GiflibAnimation gif = Record(*window);
  ASSERT_EQ(gif.Width, hole.Width) << "no GIF saved";
  ASSERT_EQ(gif.Height, hole.Height);
  ASSERT_GE(gif.Frames.size(), 1u);
  std::string token;
  std::getline(std::ifstream(folder_ / ".screencast-token"), token);
  EXPECT_NE(token, "") << "the restore token is not kept in the program folder";
  const QImage beneath = Wallpaper().copy(hole.X, hole.Y, hole.Width, hole.Height);
  std::set<int> shown;
  for (size_t i = 0; i < gif.Frames.size(); ++i) {
    const auto pixel = [&](int x, int y) { return gif.Frames[i][size_t(y) * hole.Width + x]; };
    if (real) {
      // The real portal shows the wallpaper through the hole.
      bool same = true;
      for (int y = 0; y < hole.Height && same; ++y)
        for (int x = 0; x < hole.Width && same; ++x)
          same = pixel(x, y) == HalftoneOf(beneath.pixel(x, y));
      EXPECT_TRUE(same) << "frame " << i << " is not the wallpaper in the hole";
      continue;
    }
    // Each frame is one of the played pictures cut to the hole (not the wallpaper
    // wlr-screencopy would see), mapped to the halftone palette; they move on.
    const int number = ShownPicture(hole.X, hole.Y, hole.Width, hole.Height, kWidth, kHeight, pixel,
                                    [](uint32_t rgb) { return HalftoneOf(rgb); });
    EXPECT_GE(number, 0) << "frame " << i << " is not a played picture cut to the hole";
    shown.insert(number);
  }
  if (!real) {
    EXPECT_GE(shown.size(), 2u);
    EXPECT_EQ(token, "fake-token-1");
  }
}

TEST_F(WaylandAppTest, ADragRightAfterStartRecordsWhereTheWindowShows) {
  StartQuillon(session_->WaylandDisplay());
  const std::optional<TWindowPlace> started = WaitForWindow();
  ASSERT_TRUE(started) << "no Quillon window";
  // A drag on the toolbar, the first thing the user does. Here only the X pointer moves, so
  // sway, asked to move the window, leaves it where it is; a window that moved itself instead
  // is put back in the middle by sway, while the program would think it elsewhere.
  const TPoint grip = ToolbarGrip(*started);
  desktop_.Drag(grip, {grip.X - 120, grip.Y - 80});
  session_->SwayMsg("seat seat0 cursor release left");  // ends sway's move
  std::this_thread::sleep_for(500ms);
  const std::optional<TWindowPlace> window = WaitForWindow();
  ASSERT_TRUE(window);
  const TWindowPlace hole = HoleOf(*window);
  ASSERT_TRUE(WaitFor(
      [&] {
        return session_->Grim(hole.X, hole.Y, hole.Width, hole.Height) ==
               Wallpaper().copy(hole.X, hole.Y, hole.Width, hole.Height);
      },
      5s))
      << "the window does not show where X11 has it";
  EXPECT_TRUE(ShowsTheWallpaperIn(Record(*window), *window))
      << "the recording is not what the hole shows at " << hole.X << "," << hole.Y;
}

TEST_F(WaylandAppTest, SwitchingToThePlayerAndBackKeepsThePlace) {
  StartQuillon(session_->WaylandDisplay());
  ASSERT_TRUE(WaitForWindow()) << "no Quillon window";
  MoveWindowTo(130, 90);
  for (const char* mode : {"player", "viewfinder"}) {
    desktop_.Click(ViewfinderButton(*WaitForWindow(), kModeButtonLeft));
    std::this_thread::sleep_for(1s);
    const std::optional<TWindowPlace> window = desktop_.FindWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->X, 130) << "in the " << mode;
    EXPECT_EQ(window->Y, 90) << "in the " << mode;
  }
  const std::optional<TWindowPlace> window = WaitForWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(ShowsTheWallpaperIn(Record(*window), *window));
}

TEST_F(WaylandAppTest, ThePlayerCoversTheDesktopBeneath) {
  StartQuillon(session_->WaylandDisplay());
  const std::optional<TWindowPlace> viewfinder = WaitForWindow();
  ASSERT_TRUE(viewfinder) << "no Quillon window";
  ASSERT_EQ(Record(*viewfinder).Width, HoleOf(*viewfinder).Width) << "no GIF saved";
  // The player's empty picture area is grey, where the viewfinder's hole shows the wallpaper.
  const auto inPlayer = [&] {
    const std::optional<TWindowPlace> window = desktop_.FindWindow();
    const TPoint picture = window ? PlayerPicture(*window) : TPoint{};
    const QImage middle = window ? session_->Grim(picture.X, picture.Y, 1, 1) : QImage();
    return !middle.isNull() && middle.pixel(0, 0) == qRgb(0x80, 0x80, 0x80);
  };
  // The first click on Mode after a recording goes astray here; a second one comes through.
  for (int clicks = 0; clicks < 2 && !inPlayer(); ++clicks) {
    desktop_.Click(ViewfinderButton(*viewfinder, kModeButtonLeft));
    WaitFor(inPlayer, 3s);
  }
  ASSERT_TRUE(inPlayer()) << "no player";
  const std::optional<TWindowPlace> window = desktop_.FindWindow();
  ASSERT_TRUE(window);
  desktop_.Click(PlayerButton(*window, kPlayButtonLeft));
  desktop_.Run("xdotool mousemove 5 5");
  ASSERT_TRUE(WaitFor([&] { return !inPlayer(); }, 5s)) << "Play shows no frame";
  // The frame must not change with what lies beneath the window: stripes 16 pixels wide turn
  // from red to black between these two places.
  std::vector<QImage> seen;
  for (int x : {100, 116}) {
    MoveWindowTo(x, 100);
    std::this_thread::sleep_for(500ms);
    seen.push_back(session_->Grim(x, 100, window->Width, window->Height - kToolbarHeight));
    ASSERT_FALSE(seen.back().isNull());
  }
  EXPECT_EQ(seen[0], seen[1]) << "the desktop shows through the player";
}

// An output at scale 1.5, under one plain colour: logical pixels are not whole device pixels.
class FractionalScaleAppTest : public WaylandAppTest {
 protected:
  static constexpr QRgb kColor = qRgb(0x33, 0x66, 0x99);

  static void SetUpTestSuite() {
    QImage plain(2 * kWidth, 2 * kHeight, QImage::Format_RGB32);
    plain.fill(kColor);
    session_ = std::make_unique<TSwaySession>(plain,
                                              "output HEADLESS-1 scale 1.5\n"
                                              "default_floating_border none\n");
  }
  bool Painted() const override {
    const QImage middle = session_->Grim(kWidth / 3, kHeight / 3, 1, 1);
    return !middle.isNull() && middle.pixel(0, 0) == kColor;
  }
};

TEST_F(FractionalScaleAppTest, RecordsTheHoleWithoutTheFrameAroundIt) {
  StartQuillon(session_->WaylandDisplay());
  ASSERT_TRUE(WaitForWindow()) << "no Quillon window";
  // At an odd logical place the hole's left edge falls inside a device pixel.
  MoveWindowTo(31, 41);
  const std::optional<TWindowPlace> at = WaitForWindow();
  ASSERT_TRUE(at);
  const GiflibAnimation gif = Record(*at);
  ASSERT_EQ(gif.Width, HoleOf(*at).Width) << "no GIF saved";
  std::set<uint32_t> colors;
  for (const auto& frame : gif.Frames) colors.insert(frame.begin(), frame.end());
  EXPECT_EQ(colors, std::set<uint32_t>{HalftoneOf(kColor)});
}

TEST_F(WaylandAppTest, SaysSoWhenNothingCanSeeTheScreen) {
  StartQuillon("/nonexistent/wayland-0");
  EXPECT_TRUE(WaitFor([&] { return desktop_.WindowsNamed().size() == 2; }, 20s))
      << "no message beside the viewfinder";
}

}  // namespace
}  // namespace quillon::testing
