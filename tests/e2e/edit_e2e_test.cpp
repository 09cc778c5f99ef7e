// The player's trim driven as a person would on a desktop with a window manager (run under
// with_openbox.sh): record, drag the in and out markers along the position bar, save the trimmed
// copy with the toolbar button, and find exactly the frames between the markers in a new GIF.
// The window is never placed from outside.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "screen_painter.h"
#include "session/toolbar_geometry.h"
#include "support/desktop_driver.h"
#include "support/giflib_frames.h"
#include "support/test_folder.h"

extern char** environ;

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kEdge = kViewfinderBorder;
constexpr int kToolbar = kToolbarHeight;

// The middles of the runs of the markers' yellow in the screen row `y` from `left`, `width`
// long.
std::vector<int> MarkersInRow(int left, int y, int width) {
  std::vector<int> middles;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return middles;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_get_image_reply_t* image =
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(left),
                                        int16_t(y), uint16_t(width), 1, ~0u),
                          nullptr);
  if (image) {
    const uint8_t* p = xcb_get_image_data(image);  // blue, green, red, unused
    int runStart = -1;
    for (int x = 0; x <= width; ++x) {
      const bool yellow = x < width && (x + 1) * 4 <= xcb_get_image_data_length(image) &&
                          p[4 * x] < 0x40 && p[4 * x + 1] > 0xB0 && p[4 * x + 2] > 0xE0;
      if (yellow && runStart < 0) runStart = x;
      if (!yellow && runStart >= 0) {
        middles.push_back(left + (runStart + x - 1) / 2);
        runStart = -1;
      }
    }
    free(image);
  }
  xcb_disconnect(c);
  return middles;
}

// What a viewer sees: pictures with how long each shows, equal neighbours joined.
std::vector<std::pair<std::vector<uint32_t>, int>> Shown(const GiflibAnimation& gif, size_t first,
                                                         size_t last) {
  std::vector<std::pair<std::vector<uint32_t>, int>> shown;
  for (size_t i = first; i <= last && i < gif.Frames.size(); ++i) {
    if (!shown.empty() && shown.back().first == gif.Frames[i])
      shown.back().second += gif.Delays[i];
    else
      shown.push_back({gif.Frames[i], gif.Delays[i]});
  }
  return shown;
}

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    fs::copy_file(fs::path(QUILLON_BUILD_DIR) / "quillon", folder_ / "quillon");
    painter_ = std::make_unique<TScreenPainter>();
    ASSERT_TRUE(painter_->Started());
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::optional<TTruePlace> StartQuillon() {
    const std::string program = (folder_ / "quillon").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ), 0);
    if (!WaitFor([&] { return TruePlace().has_value(); }, 20s)) return std::nullopt;
    std::this_thread::sleep_for(1s);  // the window manager has placed it
    return TruePlace();
  }

  // The GIFs of the Gifs folder once there are more than `before` (or after a minute).
  std::vector<fs::path> WaitForGifs(size_t before) {
    std::vector<fs::path> gifs;
    WaitFor(
        [&] {
          gifs.clear();
          std::error_code error;
          for (const auto& entry : fs::directory_iterator(folder_ / "Gifs", error))
            if (entry.path().extension() == ".gif") gifs.push_back(entry.path());
          return gifs.size() > before;
        },
        60s);
    return gifs;
  }

  TestFolder folder_{"quillon_edit_e2e"};
  std::unique_ptr<TScreenPainter> painter_;
  pid_t pid_ = 0;
};

TEST_F(EditTest, WindowManagerMarkersDraggedOnThePositionBarSaveTheFramesBetweenThem) {
  const std::optional<TTruePlace> placed = StartQuillon();
  ASSERT_TRUE(placed) << "no Quillon window";
  // Dragged by its toolbar until the hole covers the painted block, whose pictures change.
  SlowDrag(placed->X + kEdge + 310, placed->Y + placed->Height - kEdge - kToolbar / 2, -80, -120);
  std::optional<TTruePlace> start;
  ASSERT_TRUE(WaitFor(
      [&] {
        return (start = TruePlace()) && start->X == placed->X - 80 && start->Y == placed->Y - 120;
      },
      10s))
      << "the window did not follow the drag";
  const int recordX = start->X + kEdge + kRecordButtonLeft + kButtonSide / 2;
  const int recordY = start->Y + start->Height - kEdge - kToolbar / 2;
  Click(recordX, recordY);
  std::this_thread::sleep_for(1800ms);
  Click(recordX, recordY);
  const std::vector<fs::path> recorded = WaitForGifs(0);
  ASSERT_EQ(recorded.size(), 1u) << "no recording saved";
  const GiflibAnimation original = ReadWithGiflib(recorded[0].string());
  const int count = int(original.Frames.size());
  ASSERT_GE(count, 6) << "too few frames to trim";

  std::optional<TTruePlace> player;
  ASSERT_TRUE(WaitFor([&] { return (player = TruePlace()) && player->Top > 0; }, 20s))
      << "no player after the recording";
  std::this_thread::sleep_for(500ms);
  // The markers' row: the lowest rows of the position bar, which sits 5 below the toolbar's top.
  const int barTop = player->Y + player->Height - kToolbar + kControlTop;
  const int markerY = barTop + 18;
  const int barLeft = player->X + kPositionBarLeft,
            barWidth = player->Width - kPositionBarLeft - kPositionBarRightGap;
  std::vector<int> ends;
  ASSERT_TRUE(
      WaitFor([&] { return (ends = MarkersInRow(barLeft, markerY, barWidth)).size() == 2; }, 10s))
      << "no in and out markers on the position bar";
  const int first = ends[0], last = ends[1];
  const auto frameAt = [&](int x) {
    return int(std::lround(double(x - first) * (count - 1) / (last - first)));
  };
  const auto xOf = [&](int frame) { return first + (last - first) * frame / (count - 1); };

  const int wantIn = count / 3, wantOut = count - 2;
  SlowDrag(first, markerY, xOf(wantIn) - first, 0);
  SlowDrag(last, markerY, xOf(wantOut) - last, 0);
  std::vector<int> moved;
  ASSERT_TRUE(WaitFor(
      [&] {
        moved = MarkersInRow(barLeft, markerY, barWidth);
        return moved.size() == 2 && frameAt(moved[0]) == wantIn && frameAt(moved[1]) == wantOut;
      },
      10s))
      << "the markers did not follow the drags: " << ::testing::PrintToString(moved);

  // The toolbar button that shows while the markers are set.
  Click(player->X + player->Width - kTrimButtonRightGap - kTrimButtonSide / 2,
        player->Y + player->Height - kToolbar / 2);
  const std::vector<fs::path> gifs = WaitForGifs(1);
  ASSERT_EQ(gifs.size(), 2u) << "no trimmed copy saved";
  const fs::path trimmed = gifs[0] == recorded[0] ? gifs[1] : gifs[0];
  EXPECT_NE(trimmed.filename().string().find("trimmed"), std::string::npos) << trimmed;
  const GiflibAnimation copy = ReadWithGiflib(trimmed.string());
  EXPECT_EQ(Shown(copy, 0, copy.Frames.size() - 1),
            Shown(original, size_t(wantIn), size_t(wantOut)));
  EXPECT_EQ(ReadWithGiflib(recorded[0].string()).Frames, original.Frames) << "the original changed";
}

}  // namespace
}  // namespace quillon::testing
