// Sharing a recording, driven as a person would on a desktop with a window manager (run under
// with_openbox.sh): "Copy gif to cliboard" from the player's menu offers, beside the file, the
// GIF's bytes and the frame on show, as the X clipboard lists them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/desktop_test.h"
#include "support/main_window.h"
#include "support/record_by_hand.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

class ShareTest : public TDesktopTest {
 protected:
  ShareTest() : TDesktopTest(true) {}
  void SetUp() override {
    TDesktopTest::SetUp();
    ASSERT_FALSE(desktop_.Run("command -v xclip").empty()) << "xclip is not installed";
  }
};

TEST_F(ShareTest, CopyGifOffersTheFileItsBytesAndTheFrameOnShow) {
  const TTruePlace viewfinder = StartPlaced();
  ASSERT_GT(viewfinder.Width, 0);
  RecordByHand(desktop_, ViewfinderButton(viewfinder, kRecordButtonLeft), 1500ms, folder_);
  const std::vector<fs::path> gifs = folder_.Gifs();
  ASSERT_EQ(gifs.size(), 1u) << "no GIF saved";
  const fs::path& gif = gifs[0];
  // The player is the decorated window.
  std::optional<TTruePlace> player;
  ASSERT_TRUE(WaitFor([&] { return (player = desktop_.TruePlace()) && player->Top > 0; }, 20s))
      << "no player";
  std::this_thread::sleep_for(1s);

  desktop_.ChooseFromPopup(PlayerPicture(*player), 1);  // "Copy gif to cliboard"

  std::string targets;
  EXPECT_TRUE(WaitFor(
      [&] {
        targets = desktop_.Run("xclip -selection clipboard -t TARGETS -o 2>/dev/null");
        return targets.find("image/gif") != std::string::npos;
      },
      10s))
      << "the clipboard offers: " << targets;
  for (const char* type : {"image/gif", "image/png", "text/uri-list"})
    EXPECT_NE(targets.find(type), std::string::npos) << type << " not in: " << targets;

  const fs::path pastedGif = folder_.Path() / "pasted.gif",
                 pastedPng = folder_.Path() / "pasted.png";
  desktop_.Run("xclip -selection clipboard -t image/gif -o > " + pastedGif.string());
  desktop_.Run("xclip -selection clipboard -t image/png -o > " + pastedPng.string());
  EXPECT_TRUE(ReadBytes(pastedGif) == ReadBytes(gif)) << "image/gif is not the file's bytes";
  EXPECT_EQ(ReadBytes(pastedPng).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
}  // namespace quillon::testing
