// The real program on KDE Plasma's KWin, through XWayland and KDE's own screen-cast portal,
// driven with xdotool: nothing is asked at start; the first Record brings the portal's dialog,
// answered once; the restore token is kept, so the next start shares without asking; and a
// shared screen that sends no picture ends in one message, with nothing saved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kde_session.h"
#include "support/wait_for.h"
#include "test_daemon.h"
#include "xwayland_quillon.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

class KdeAppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new TKdeSession(kWidth, kHeight); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  void SetUp() override {
    ASSERT_EQ(session_->Problem(), "");
    folder_ = fs::temp_directory_path() / ("quillon_kde_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // A copy, so the program folder is this fresh, writable folder.
    fs::copy_file(fs::path(QUILLON_BUILD_DIR) / "quillon", folder_ / "quillon");
    app_ = std::make_unique<TXWaylandQuillon>(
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

  // Starts the program and returns its viewfinder's hole once it shows.
  std::optional<TWindowPlace> StartQuillon() {
    quillon_.reset();
    session_->HandOver(folder_.string());
    std::vector<std::string> environment = session_->Environment();
    environment.push_back("QT_QPA_PLATFORM=xcb");
    quillon_ = std::make_unique<TTestDaemon>(session_->AsUser({(folder_ / "quillon").string()}),
                                             environment, (folder_ / "quillon.log").string());
    const std::optional<TWindowPlace> hole = app_->WaitForHole();
    if (hole) mainWindow_ = app_->WindowsNamed("^Quillon v1.0$").front();
    return hole;
  }

  void ClickRecord(const TWindowPlace& hole) const {
    app_->ClickToolbar(hole, kRecordButtonLeft + kButtonSide / 2);
  }

  // Whether one message box of the program shows within `wait`; it is then closed. (Its text is
  // the unit tests' business: a message box shows no text to xdotool.)
  bool SaysSomething(std::chrono::seconds wait) const {
    std::string box;
    WaitFor(
        [&] {
          for (const std::string& id : app_->WindowsNamed("^Quillon v1.0$"))
            if (id != mainWindow_) box = id;
          return !box.empty();
        },
        wait);
    if (box.empty()) return false;
    // Return through KWin, which gives the keyboard to the box.
    session_->Run("DISPLAY=$QUILLON_TEST_OUTER_DISPLAY xdotool key Return");
    return WaitFor([&] { return app_->WindowsNamed("^Quillon v1.0$").size() == 1; }, 5s);
  }

  bool SavedAnything() const {
    std::error_code ignored;
    return fs::is_directory(folder_ / "Gifs", ignored) && !fs::is_empty(folder_ / "Gifs", ignored);
  }

  static TKdeSession* session_;
  fs::path folder_;
  std::string mainWindow_;
  std::unique_ptr<TTestDaemon> quillon_;
  std::unique_ptr<TXWaylandQuillon> app_;
};
TKdeSession* KdeAppTest::session_ = nullptr;

TEST_F(KdeAppTest, AsksOnceKeepsTheTokenAndSaysWhenTheSharedScreenSendsNothing) {
  std::optional<TWindowPlace> hole = StartQuillon();
  ASSERT_TRUE(hole) << "no Quillon window";
  EXPECT_FALSE(session_->AsksToShare()) << "asked before any recording";

  ClickRecord(*hole);
  ASSERT_TRUE(session_->ShareTheMonitor(30s)) << "the portal asked nothing";
  EXPECT_TRUE(SaysSomething(20s)) << "no word about the screen without pictures";
  std::string token;
  std::getline(std::ifstream(folder_ / ".screencast-token"), token);
  EXPECT_NE(token, "") << "no restore token kept";
  EXPECT_FALSE(SavedAnything()) << "a recording was saved from a screen without pictures";

  // Started again, the program shares the same monitor without asking.
  hole = StartQuillon();
  ASSERT_TRUE(hole) << "no Quillon window at the second start";
  ClickRecord(*hole);
  EXPECT_FALSE(WaitFor([&] { return session_->AsksToShare(); }, 6s))
      << "the portal asked again despite the token";
  EXPECT_TRUE(SaysSomething(20s)) << "no word about the screen without pictures";
  EXPECT_FALSE(SavedAnything());
}

}  // namespace
}  // namespace quillon::testing
