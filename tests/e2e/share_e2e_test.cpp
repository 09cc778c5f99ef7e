// Sharing a recording, driven as a person would on a desktop with a window manager (run under
// with_openbox.sh): "Copy gif to cliboard" from the player's menu offers, beside the file, the
// GIF's bytes and the frame on show, as the X clipboard lists them; "Export as..." asks in front
// of the player and writes the file named.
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

  // Records by clicks and waits for the player (the decorated window); the GIF's path, empty
  // when none was saved.
  fs::path RecordAndWaitForThePlayer(std::optional<TTruePlace>& player) {
    const TTruePlace viewfinder = StartPlaced();
    if (viewfinder.Width <= 0) return {};
    RecordByHand(desktop_, ViewfinderButton(viewfinder, kRecordButtonLeft), 1500ms, folder_);
    const std::vector<fs::path> gifs = folder_.Gifs();
    if (gifs.size() != 1) return {};
    if (!WaitFor([&] { return (player = desktop_.TruePlace()) && player->Top > 0; }, 20s))
      return {};
    std::this_thread::sleep_for(1s);
    return gifs[0];
  }

  // The title of the window the window manager stacks on top of all.
  std::string TopWindowTitle() const {
    const std::vector<std::string> titles = desktop_.StackedTitles();
    return titles.empty() ? "" : titles.back();
  }
};

TEST_F(ShareTest, CopyGifOffersTheFileItsBytesAndTheFrameOnShow) {
  std::optional<TTruePlace> player;
  const fs::path gif = RecordAndWaitForThePlayer(player);
  ASSERT_FALSE(gif.empty()) << "no GIF saved, or no player";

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

TEST_F(ShareTest, ExportAsAsksInFrontOfThePlayerAndWritesTheFileNamed) {
  std::optional<TTruePlace> player;
  const fs::path gif = RecordAndWaitForThePlayer(player);
  ASSERT_FALSE(gif.empty()) << "no GIF saved, or no player";

  desktop_.ChooseFromPopup(PlayerPicture(*player), 5);  // "Export as..."
  // On top of everything: the player, kept above other windows, covers none of its buttons.
  std::string top;
  EXPECT_TRUE(WaitFor([&] { return (top = TopWindowTitle()) == "Export as"; }, 10s))
      << "the window on top: " << top;
  // The suggested name is selected: typing replaces it.
  const fs::path exported = folder_.Path() / "clip.mp4";
  desktop_.Run("xdotool type --delay 60 " + exported.string());
  desktop_.Keys("Return");
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::string bytes = ReadBytes(exported);
        return bytes.size() > 8 && bytes.compare(4, 4, "ftyp") == 0;
      },
      20s))
      << "no MP4 at " << exported;
}

}  // namespace
}  // namespace quillon::testing
