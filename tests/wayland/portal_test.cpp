// The portal source against a ScreenCast portal of our own on a private session bus, which
// plays known pictures on a real PipeWire node (pipewire and wireplumber daemons of the test's
// own). The real xdg-desktop-portal-wlr cannot Start without a GPU, so it is not used here.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "picture_sequence.h"
#include "platform/portal_screen_source.h"
#include "platform/screen_source.h"
#include "platform/screencast_portal.h"
#include "portal_session.h"
#include "session_test.h"
#include "shared/program_folder.h"
#include "support/wait_for.h"

namespace quillon::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;

int ShownPicture(const TScreenPixels& pixels, int x, int y) {
  return testing::ShownPicture(
      x, y, pixels.Width, pixels.Height, kPictureWidth, kPictureHeight,
      [&](int column, int row) {
        const uint8_t* p = pixels.Bits + row * pixels.Stride + column * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      },
      [](uint32_t rgb) { return rgb; });
}

class PortalTest : public TSessionTest<TPortalSession> {
 protected:
  static void SetUpTestSuite() {
    session_ = TPortalSession::Fake(kPictureWidth, kPictureHeight);
    setenv("DBUS_SESSION_BUS_ADDRESS", session_->BusAddress().c_str(), 1);
    // A Wayland session without a compositor to reach: only the portal can see the screen.
    setenv("WAYLAND_DISPLAY", (session_->Folder() + "/no-compositor").c_str(), 1);
    SetProgramFolder(session_->Folder() + "/");
    static int argc = 1;
    static char name[] = "portal_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);  // QtDBus delivers signals through it
  }
};

TEST_F(PortalTest, CopiesThePlayedPicturesCroppedToTheArea) {
  std::printf("portal: the test's own ScreenCast portal\n");
  const TScreenSourceChoice choice = OpenScreenSource(ProgramFolder() + ".screencast-token");
  ASSERT_EQ(choice.Message, "");
  ASSERT_NE(dynamic_cast<TPortalScreenSource*>(choice.Source.get()), nullptr);
  struct Case {
    int X, Y, W, H;
  } cases[] = {
      {0, 0, kPictureWidth, kPictureHeight},              // the whole monitor
      {37, 11, 101, 63},                                  // across the numbered band
      {kPictureWidth - 40, kPictureHeight - 30, 70, 50},  // past the corner: black there
  };
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int copy = 0; copy < 30 && seen.size() < 2; ++copy) {
      const TScreenPixels pixels = choice.Source->CopyArea(c.X, c.Y, c.W, c.H);
      ASSERT_EQ(pixels.Width, c.W);
      const int shown = ShownPicture(pixels, c.X, c.Y);
      ASSERT_GE(shown, 0) << "copy " << copy << " of " << c.X << "," << c.Y;
      seen.insert(shown);
      usleep(40000);
    }
    EXPECT_EQ(seen.size(), 2u) << "the pictures do not move on";
  }
}

// The stream's monitor is found among XWayland's monitors by the place the portal gives, and
// the hole's root coordinates are mapped onto the stream's pixels by that monitor's rectangle.
TEST_F(PortalTest, PlacesTheSharedMonitorWhereThePortalAndXWaylandHaveIt) {
  struct Case {
    const char* Name;
    const char* Place;  // what the portal says of the stream
    std::vector<TRootRect> Monitors;
    TRootRect Expected;  // the root window's part the stream shows
  } cases[] = {
      {"beside another, at scale 2", "100 50 160 100", {}, {100, 50, 160, 100}},
      {"no position, one monitor", "unplaced 320 200", {{500, 0, 320, 200}}, {500, 0, 320, 200}},
      {"logical root", "320 0 320 200", {{0, 0, 320, 200}, {320, 0, 320, 200}}, {320, 0, 320, 200}},
      // X11 programs that scale themselves see device pixels: the second monitor at twice its
      // logical place.
      {"device root", "160 0 160 100", {{0, 0, 320, 200}, {320, 0, 320, 200}}, {320, 0, 320, 200}},
  };
  const std::string tokenFile = session_->Folder() + "/.screencast-token";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(session_->Folder() + "/place") << c.Place;
    std::string problem;
    const std::unique_ptr<TPortalScreenSource> source =
        TPortalScreenSource::Open(tokenFile, c.Monitors, problem);
    ASSERT_TRUE(source) << problem;
    const TRootRect& m = c.Expected;
    const int x = m.X + 10, y = m.Y + 7, w = 30, h = 20;
    const TScreenPixels pixels = source->CopyArea(x, y, w, h);
    ASSERT_EQ(pixels.Width, w);
    bool matched = false;
    for (int number = 0; number < testing::kPictureCount && !matched; ++number) {
      matched = true;
      for (int row = 0; row < h && matched; ++row)
        for (int column = 0; column < w && matched; ++column) {
          uint8_t expected[4] = {};
          testing::PicturePixel(number, int((x - m.X + column) * int64_t(kPictureWidth) / m.Width),
                                int((y - m.Y + row) * int64_t(kPictureHeight) / m.Height),
                                expected);
          matched = std::memcmp(pixels.Bits + row * pixels.Stride + column * 4, expected, 3) == 0;
        }
    }
    EXPECT_TRUE(matched) << "not the stream's pixels under " << x << "," << y;
    // A fresh node for the next case: the test portal's node serves a few streams only.
    session_->EndSharing();
    ASSERT_TRUE(WaitFor([&] { return !source->Lost().empty(); }, 5s));
  }
  // Without a position among several monitors the stream cannot be placed: no guess.
  std::ofstream(session_->Folder() + "/place") << "unplaced 320 200";
  std::string problem;
  EXPECT_FALSE(
      TPortalScreenSource::Open(tokenFile, {{0, 0, 320, 200}, {320, 0, 320, 200}}, problem));
  EXPECT_NE(problem.find("Choose the monitor again"), std::string::npos) << problem;
  std::filesystem::remove(session_->Folder() + "/place");
}

TEST_F(PortalTest, KeepsTheRestoreTokenForTheNextSession) {
  const std::string tokenFile = session_->Folder() + "/.screencast-token";
  std::filesystem::remove(tokenFile);
  std::string problem;
  ASSERT_TRUE(TPortalScreenSource::Open(tokenFile, {}, problem)) << problem;
  EXPECT_EQ(session_->ReceivedRestoreToken(), "");
  std::string token;
  std::getline(std::ifstream(tokenFile), token);
  EXPECT_EQ(token, "fake-token-1");
  ASSERT_TRUE(TPortalScreenSource::Open(tokenFile, {}, problem)) << problem;
  EXPECT_EQ(session_->ReceivedRestoreToken(), "fake-token-1");
}

// A token the portal refuses, or junk too long to be one, is dropped: the session starts as the
// first time did, and the new token is kept, readable by the user alone.
TEST_F(PortalTest, ARefusedOrJunkTokenIsDroppedAndTheNewOneKeptPrivately) {
  const std::string tokenFile = session_->Folder() + "/.screencast-token";
  struct Case {
    const char* Name;
    std::string Content;
  } cases[] = {{"refused", "stale-token\n"}, {"junk", std::string(40 << 20, 'j')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(tokenFile, std::ios::binary | std::ios::trunc) << c.Content;
    std::filesystem::permissions(tokenFile, std::filesystem::perms(0644));
    std::string problem;
    TScreenCastPortal portal(tokenFile);
    const std::optional<TScreenCast> cast = portal.Start(problem);
    ASSERT_TRUE(cast) << problem;
    close(cast->Fd);
    EXPECT_EQ(session_->ReceivedRestoreToken(), "");
    std::string token;
    std::getline(std::ifstream(tokenFile), token);
    EXPECT_EQ(token, "fake-token-1");
    EXPECT_EQ(std::filesystem::status(tokenFile).permissions(), std::filesystem::perms(0600));
  }
}

TEST_F(PortalTest, AsksForACursorModeThePortalOffers) {
  struct Case {
    const char* Offered;
    const char* Asked;
  } cases[] = {
      {"7", "2"},     // the cursor drawn in, where it is offered
      {"5", "1"},     // else none rather than one beside the pictures, which is not drawn
      {"4", "4"},     // that, when it is all there is
      {"0", "none"},  // none named: ask for none, so the portal keeps its own
  };
  const std::string folder = session_->Folder();
  for (const Case& c : cases) {
    std::ofstream(folder + "/cursor-modes") << c.Offered;
    std::string problem;
    TScreenCastPortal portal(folder + "/.screencast-token");
    const std::optional<TScreenCast> cast = portal.Start(problem);
    EXPECT_TRUE(cast) << c.Offered << ": " << problem;
    if (cast) close(cast->Fd);
    std::string asked;
    std::getline(std::ifstream(folder + "/cursor-mode"), asked);
    EXPECT_EQ(asked, c.Asked) << "offered " << c.Offered;
  }
  std::filesystem::remove(folder + "/cursor-modes");
}

TEST_F(PortalTest, SaysSoWhenTheSharingEnds) {
  std::string problem;
  auto source = TPortalScreenSource::Open(session_->Folder() + "/.screencast-token", {}, problem);
  ASSERT_TRUE(source) << problem;
  EXPECT_EQ(source->Lost(), "");
  session_->EndSharing();
  EXPECT_TRUE(WaitFor([&] { return !source->Lost().empty(); }, 5s)) << "the end went unnoticed";
  EXPECT_EQ(source->CopyArea(0, 0, 10, 10).Bits, nullptr);
  // Sharing anew works (and the later tests have a node again).
  EXPECT_TRUE(WaitFor(
      [&] {
        source = TPortalScreenSource::Open(session_->Folder() + "/.screencast-token", {}, problem);
        return source && source->Lost().empty();
      },
      10s))
      << problem;
}

}  // namespace
}  // namespace quillon::testing
