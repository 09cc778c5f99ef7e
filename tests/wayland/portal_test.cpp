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
#include <set>

#include "picture_sequence.h"
#include "platform/portal_screen_source.h"
#include "platform/screen_source.h"
#include "shared/program_folder.h"
#include "test_daemon.h"

namespace quillon {
namespace {

using testing::kPictureCount;
using testing::kPictureHeight;
using testing::kPictureWidth;
using testing::TTestDaemon;

// Which picture of the sequence the copied area shows, cropped at (x, y); -1 for none.
int ShownPicture(const TScreenPixels& pixels, int x, int y) {
  for (int number = 0; number < kPictureCount; ++number) {
    bool same = true;
    for (int row = 0; row < pixels.height && same; ++row)
      for (int column = 0; column < pixels.width && same; ++column) {
        uint8_t expected[4] = {};
        const int px = x + column, py = y + row;
        if (px >= 0 && py >= 0 && px < kPictureWidth && py < kPictureHeight)
          testing::PicturePixel(number, px, py, expected);
        same = std::memcmp(pixels.bits + row * pixels.stride + column * 4, expected, 3) == 0;
      }
    if (same) return number;
  }
  return -1;
}

class PortalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char folder[] = "/tmp/quillon-portal-XXXXXX";
    folder_ = mkdtemp(folder);
    const std::string bus = folder_ + "/bus";
    std::ofstream(folder_ + "/bus.conf")
        << "<busconfig><type>session</type><listen>unix:path=" << bus
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow "
           "send_destination=\"*\" "
           "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow "
           "own=\"*\"/></policy></busconfig>\n";
    const std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + folder_,
                                                  "PIPEWIRE_RUNTIME_DIR=" + folder_,
                                                  "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus,
                                                  "XDG_STATE_HOME=" + folder_ + "/state",
                                                  "XDG_CONFIG_HOME=" + folder_ + "/config",
                                                  "HOME=" + folder_};
    const std::string log = folder_ + "/daemons.log";
    daemons_.push_back(std::make_unique<TTestDaemon>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + folder_ + "/bus.conf",
                                 "--nofork", "--nopidfile"},
        environment, log));
    if (!testing::WaitForPath(bus, 10000)) return Fail("dbus-daemon did not start");
    daemons_.push_back(
        std::make_unique<TTestDaemon>(std::vector<std::string>{"pipewire"}, environment, log));
    if (!testing::WaitForPath(folder_ + "/pipewire-0", 10000))
      return Fail("pipewire did not start");
    daemons_.push_back(
        std::make_unique<TTestDaemon>(std::vector<std::string>{"wireplumber"}, environment, log));
    daemons_.push_back(std::make_unique<TTestDaemon>(
        std::vector<std::string>{QUILLON_FAKE_PORTAL, folder_}, environment, log));
    if (!testing::WaitForPath(folder_ + "/ready", 15000))
      return Fail("the fake portal did not start");

    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1);
    // A Wayland session without a compositor to reach: only the portal can see the screen.
    setenv("WAYLAND_DISPLAY", (folder_ + "/no-compositor").c_str(), 1);
    SetProgramFolder(folder_ + "/");
    static int argc = 1;
    static char name[] = "portal_test";
    static char* argv[] = {name, nullptr};
    app_ = new QCoreApplication(argc, argv);
  }

  static void Fail(const std::string& why) {
    std::ifstream log(folder_ + "/daemons.log");
    problem_ = why + "\n" + std::string(std::istreambuf_iterator<char>(log), {});
  }

  static void TearDownTestSuite() {
    daemons_.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void SetUp() override { ASSERT_EQ(problem_, ""); }

  static std::string folder_;
  static std::string problem_;
  static std::vector<std::unique_ptr<TTestDaemon>> daemons_;
  static QCoreApplication* app_;
};
std::string PortalTest::folder_;
std::string PortalTest::problem_;
std::vector<std::unique_ptr<TTestDaemon>> PortalTest::daemons_;
QCoreApplication* PortalTest::app_ = nullptr;

TEST_F(PortalTest, CopiesThePlayedPicturesCroppedToTheArea) {
  std::printf("portal: the test's own ScreenCast portal\n");
  const TScreenSourceChoice choice = OpenScreenSource();
  ASSERT_EQ(choice.message, "");
  ASSERT_NE(dynamic_cast<TPortalScreenSource*>(choice.source.get()), nullptr);
  struct Case {
    int x, y, w, h;
  } cases[] = {
      {0, 0, kPictureWidth, kPictureHeight},              // the whole monitor
      {37, 11, 101, 63},                                  // across the numbered band
      {kPictureWidth - 40, kPictureHeight - 30, 70, 50},  // past the corner: black there
  };
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int copy = 0; copy < 30 && seen.size() < 2; ++copy) {
      const TScreenPixels pixels = choice.source->CopyArea(c.x, c.y, c.w, c.h);
      ASSERT_EQ(pixels.width, c.w);
      const int shown = ShownPicture(pixels, c.x, c.y);
      ASSERT_GE(shown, 0) << "copy " << copy << " of " << c.x << "," << c.y;
      seen.insert(shown);
      usleep(40000);
    }
    EXPECT_EQ(seen.size(), 2u) << "the pictures do not move on";
  }
}

TEST_F(PortalTest, KeepsTheRestoreTokenForTheNextSession) {
  std::filesystem::remove(folder_ + "/.screencast-token");
  std::string problem;
  ASSERT_TRUE(TPortalScreenSource::Open(folder_ + "/.screencast-token", problem)) << problem;
  std::string token;
  std::getline(std::ifstream(folder_ + "/.screencast-token"), token);
  EXPECT_EQ(token, "fake-token-1");
  ASSERT_TRUE(TPortalScreenSource::Open(folder_ + "/.screencast-token", problem)) << problem;
  std::getline(std::ifstream(folder_ + "/restore-token"), token);
  EXPECT_EQ(token, "fake-token-1");
}

}  // namespace
}  // namespace quillon
