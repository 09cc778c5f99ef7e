// Sharing a recording, driven as a person would on a desktop with a window manager (run under
// with_openbox.sh): "Copy gif to cliboard" from the player's menu offers, beside the file, the
// GIF's bytes and the frame on show, as the X clipboard lists them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "session/toolbar_geometry.h"
#include "support/desktop_driver.h"
#include "support/test_folder.h"
#include "support/wait_for.h"

extern char** environ;

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kEdge = kViewfinderBorder;
constexpr int kToolbar = kToolbarHeight;

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

class ShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_NE(Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id"), std::string::npos)
        << "no window manager is running";
    ASSERT_FALSE(Shell("command -v xclip").empty()) << "xclip is not installed";
    // A copy, so the program folder is this fresh, writable folder.
    fs::copy_file(fs::path(QUILLON_BUILD_DIR) / "quillon", folder_.Path() / "quillon");
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  TTruePlace StartQuillon() {
    const std::string program = (folder_.Path() / "quillon").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ), 0);
    std::optional<TTruePlace> place;
    EXPECT_TRUE(WaitFor([&] { return (place = TruePlace()).has_value(); }, 20s))
        << "no Quillon window";
    std::this_thread::sleep_for(1s);  // the window manager has placed it
    place = TruePlace();
    return place.value_or(TTruePlace());
  }

  void ClickRecord(const TTruePlace& viewfinder) {
    Click(viewfinder.X + kEdge + kRecordButtonLeft + kButtonSide / 2,
          viewfinder.Y + viewfinder.Height - kEdge - kToolbar / 2);
  }

  // The first GIF of the Gifs folder, once there is one (or after a minute).
  std::optional<fs::path> WaitForGif() {
    std::optional<fs::path> gif;
    WaitFor(
        [&] {
          std::error_code error;
          for (const auto& entry : fs::directory_iterator(folder_.Path() / "Gifs", error))
            if (entry.path().extension() == ".gif") gif = entry.path();
          return gif.has_value();
        },
        60s);
    return gif;
  }

  TestFolder folder_{"quillon_share"};
  pid_t pid_ = 0;
};

TEST_F(ShareTest, CopyGifOffersTheFileItsBytesAndTheFrameOnShow) {
  const TTruePlace viewfinder = StartQuillon();
  ASSERT_GT(viewfinder.Width, 0);
  ClickRecord(viewfinder);
  std::this_thread::sleep_for(1500ms);
  ClickRecord(viewfinder);
  const std::optional<fs::path> gif = WaitForGif();
  ASSERT_TRUE(gif) << "no GIF saved";
  // The player is the decorated window.
  std::optional<TTruePlace> player;
  ASSERT_TRUE(WaitFor([&] { return (player = TruePlace()) && player->Top > 0; }, 20s))
      << "no player";
  std::this_thread::sleep_for(1s);

  Shell("xdotool mousemove " + std::to_string(player->X + player->Width / 2) + " " +
        std::to_string(player->Y + player->Height / 3) + " click 3");
  std::this_thread::sleep_for(500ms);
  Shell("xdotool key --delay 100 Down Down Return");  // "Copy gif to cliboard"

  std::string targets;
  EXPECT_TRUE(WaitFor(
      [&] {
        targets = Shell("xclip -selection clipboard -t TARGETS -o 2>/dev/null");
        return targets.find("image/gif") != std::string::npos;
      },
      10s))
      << "the clipboard offers: " << targets;
  for (const char* type : {"image/gif", "image/png", "text/uri-list"})
    EXPECT_NE(targets.find(type), std::string::npos) << type << " not in: " << targets;

  const fs::path pastedGif = folder_.Path() / "pasted.gif",
                 pastedPng = folder_.Path() / "pasted.png";
  Shell("xclip -selection clipboard -t image/gif -o > " + pastedGif.string());
  Shell("xclip -selection clipboard -t image/png -o > " + pastedPng.string());
  EXPECT_TRUE(ReadBytes(pastedGif) == ReadBytes(*gif)) << "image/gif is not the file's bytes";
  EXPECT_EQ(ReadBytes(pastedPng).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
}  // namespace quillon::testing
