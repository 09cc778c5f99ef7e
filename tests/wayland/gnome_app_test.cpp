// The real program on a headless GNOME Shell, through XWayland and GNOME's own screen-cast
// portal, driven with xdotool: the first recording asks which monitor to share once, and each
// recording holds exactly the desktop's background beneath the hole, also after a move.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "gnome_session.h"
#include "support/wait_for.h"
#include "test_daemon.h"
#include "wallpaper.h"
#include "xwayland_quillon.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TWindowPlace;
using testing::WaitFor;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

class GnomeAppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new testing::TGnomeSession(Wallpaper()); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  static QImage Wallpaper() { return testing::Wallpaper(kWidth, kHeight); }

  void SetUp() override {
    ASSERT_EQ(session_->Problem(), "");
    folder_ = fs::temp_directory_path() / ("quillon_gnome_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // A copy, so the program folder is this fresh, writable folder.
    fs::copy_file(fs::path(QUILLON_BUILD_DIR) / "quillon", folder_ / "quillon");
    app_ = std::make_unique<testing::TXWaylandQuillon>(
        [](const std::string& command) { return session_->Run(command); }, folder_);
  }

  void TearDown() override {
    quillon_.reset();
    if (HasFailure()) {
      std::ifstream log(folder_ / "quillon.log");
      std::printf("quillon's output:\n%s\n",
                  std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    }
    fs::remove_all(folder_);
  }

  void StartQuillon() {
    session_->HandOver(folder_.string());
    std::vector<std::string> environment = session_->Environment();
    environment.push_back("QT_QPA_PLATFORM=xcb");
    quillon_ =
        std::make_unique<testing::TTestDaemon>(session_->AsUser({(folder_ / "quillon").string()}),
                                               environment, (folder_ / "quillon.log").string());
  }

  // Asks for the window at (x, y) as an X11 client may; Mutter keeps it clear of the top bar
  // and frames it, so it lands near there. Returns where it settled.
  std::optional<TWindowPlace> MoveWindowNear(int x, int y) const {
    const std::vector<std::string> ids = app_->WindowsNamed("^Quillon v1.0$");
    const std::optional<TWindowPlace> before = app_->FindWindow();
    if (ids.empty() || !before) return std::nullopt;
    app_->X("xdotool windowmove " + ids[0] + " " + std::to_string(x) + " " + std::to_string(y));
    std::optional<TWindowPlace> now;
    WaitFor([&] { return (now = app_->FindWindow()) && now->X != before->X; }, 5s);
    std::this_thread::sleep_for(1s);
    return app_->FindWindow();
  }

  static testing::TGnomeSession* session_;
  fs::path folder_;
  std::unique_ptr<testing::TTestDaemon> quillon_;
  std::unique_ptr<testing::TXWaylandQuillon> app_;
};
testing::TGnomeSession* GnomeAppTest::session_ = nullptr;

// The portal asks at the first Record, not at start, and the screen is shared (the desktop's
// indicator on) only while a recording runs.
TEST_F(GnomeAppTest, RecordsThroughGnomesPortalWhatTheHoleShowsAlsoAfterAMove) {
  StartQuillon();
  std::optional<TWindowPlace> hole = app_->WaitForHole();
  ASSERT_TRUE(hole) << "no Quillon window";
  EXPECT_EQ(app_->WindowsNamed("^Quillon v1.0$").size(), 1u) << "a message came up";
  EXPECT_FALSE(session_->AsksToShare()) << "asked before any recording";
  EXPECT_EQ(session_->OpenScreenCasts(), 0) << "the screen is shared before any recording";
  int castsWhileRecording = -1;
  EXPECT_TRUE(testing::ShowsTheWallpaperIn(
      app_->Record(*hole,
                   [&] {
                     EXPECT_TRUE(session_->ShareTheMonitor(30s)) << "the portal asked nothing";
                     castsWhileRecording = session_->OpenScreenCasts();
                   }),
      *hole, Wallpaper()))
      << "not the background beneath the hole at " << hole->X << "," << hole->Y;
  EXPECT_EQ(castsWhileRecording, 1);
  EXPECT_TRUE(WaitFor([&] { return session_->OpenScreenCasts() == 0; }, 5s))
      << "the screen is still shared after the save";

  // The window now plays the recording; Mode goes back to the viewfinder.
  app_->ClickMode(*hole);
  ASSERT_TRUE(WaitFor([&] { return app_->WaitForHole() == hole; }, 5s));
  const std::optional<TWindowPlace> moved = MoveWindowNear(101, 77);
  ASSERT_TRUE(moved && moved->X < 200) << "the window did not move";
  hole = app_->WaitForHole();
  ASSERT_TRUE(hole);
  EXPECT_TRUE(testing::ShowsTheWallpaperIn(app_->Record(*hole), *hole, Wallpaper()))
      << "not the background beneath the hole at " << hole->X << "," << hole->Y;
  EXPECT_FALSE(session_->AsksToShare()) << "the portal asked again";
  std::string token;
  std::getline(std::ifstream(folder_ / ".screencast-token"), token);
  EXPECT_NE(token, "") << "no restore token kept";
}

}  // namespace
}  // namespace quillon::testing
