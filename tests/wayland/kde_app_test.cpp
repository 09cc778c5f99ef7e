// The real program on KDE Plasma's KWin, through XWayland and KDE's own screen-cast portal,
// driven with xdotool: nothing is asked at start; the first Record brings the portal's dialog,
// answered once; the restore token is kept, so the next start shares without asking; and a
// shared screen that sends no picture ends in one message, with nothing saved.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "kde_session.h"
#include "session_app_test.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

class KdeAppTest : public TSessionAppTest<TKdeSession> {
 protected:
  static void SetUpTestSuite() { session_ = std::make_unique<TKdeSession>(kWidth, kHeight); }

  // Starts the program and returns its viewfinder once it shows.
  std::optional<TWindowPlace> StartQuillon() {
    TSessionAppTest::StartQuillon(session_->Environment());
    const std::optional<TWindowPlace> window = WaitForWindow();
    if (window) mainWindow_ = desktop_.WindowsNamed().front();
    return window;
  }

  void ClickRecord(const TWindowPlace& viewfinder) const {
    desktop_.Click(ViewfinderButton(viewfinder, kRecordButtonLeft));
  }

  // Whether one message box of the program shows within `wait`; it is then closed. (Its text is
  // the unit tests' business: a message box shows no text to xdotool.)
  bool SaysSomething(std::chrono::seconds wait) const {
    std::string box;
    WaitFor(
        [&] {
          for (const std::string& id : desktop_.WindowsNamed())
            if (id != mainWindow_) box = id;
          return !box.empty();
        },
        wait);
    if (box.empty()) return false;
    // Return through KWin, which gives the keyboard to the box.
    session_->Run("DISPLAY=$QUILLON_TEST_OUTER_DISPLAY xdotool key Return");
    return WaitFor([&] { return desktop_.WindowsNamed().size() == 1; }, 5s);
  }

  bool SavedAnything() const {
    std::error_code ignored;
    return fs::is_directory(folder_ / "Gifs", ignored) && !fs::is_empty(folder_ / "Gifs", ignored);
  }

  std::string mainWindow_;
};

TEST_F(KdeAppTest, AsksOnceKeepsTheTokenAndSaysWhenTheSharedScreenSendsNothing) {
  std::optional<TWindowPlace> viewfinder = StartQuillon();
  ASSERT_TRUE(viewfinder) << "no Quillon window";
  EXPECT_FALSE(session_->AsksToShare()) << "asked before any recording";

  // On a busy machine KDE's portal now and then ends a sharing the user agreed to with an error
  // (its Start answers 2 after Share; seen in clean clones' runs): the program says so, keeps no
  // token, and the user records again.
  std::string token;
  for (int attempt = 0; attempt < 2 && token.empty(); ++attempt) {
    ClickRecord(*viewfinder);
    ASSERT_TRUE(session_->ShareTheMonitor(30s)) << "the portal asked nothing";
    EXPECT_TRUE(SaysSomething(20s)) << "no word about the screen without pictures";
    std::getline(std::ifstream(folder_ / ".screencast-token"), token);
  }
  EXPECT_NE(token, "") << "no restore token kept";
  EXPECT_FALSE(SavedAnything()) << "a recording was saved from a screen without pictures";

  // Started again, the program shares the same monitor without asking.
  viewfinder = StartQuillon();
  ASSERT_TRUE(viewfinder) << "no Quillon window at the second start";
  ClickRecord(*viewfinder);
  EXPECT_FALSE(WaitFor([&] { return session_->AsksToShare(); }, 6s))
      << "the portal asked again despite the token";
  EXPECT_TRUE(SaysSomething(20s)) << "no word about the screen without pictures";
  EXPECT_FALSE(SavedAnything());
}

}  // namespace
}  // namespace quillon::testing
