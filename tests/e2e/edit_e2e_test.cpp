// The player's trim driven as a person would on a desktop with a window manager (run under
// with_openbox.sh): record, drag the in and out markers along the position bar, save the trimmed
// copy with the toolbar button, and find exactly the frames between the markers in a new GIF.
// The window is never placed from outside.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/desktop_test.h"
#include "support/giflib_frames.h"
#include "support/main_window.h"
#include "support/record_by_hand.h"
#include "support/screen_painter.h"
#include "support/screen_row.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The middles of the runs of the markers' yellow in the screen row `y` from `left`, `width`
// long.
std::vector<int> MarkersInRow(int left, int y, int width) {
  std::vector<int> middles;
  const std::vector<uint32_t> row = ScreenRow(left, y, width);
  int runStart = -1;
  for (int x = 0; x <= int(row.size()); ++x) {
    const uint32_t p = x < int(row.size()) ? row[size_t(x)] : 0;
    const bool yellow = (p & 0xFF) < 0x40 && (p >> 8 & 0xFF) > 0xB0 && (p >> 16 & 0xFF) > 0xE0;
    if (yellow && runStart < 0) runStart = x;
    if (!yellow && runStart >= 0) {
      middles.push_back(left + (runStart + x - 1) / 2);
      runStart = -1;
    }
  }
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

class EditTest : public TDesktopTest {
 protected:
  void SetUp() override {
    TDesktopTest::SetUp();
    painter_ = std::make_unique<TScreenPainter>();
    ASSERT_TRUE(painter_->Started());
  }

  std::unique_ptr<TScreenPainter> painter_;
};

TEST_F(EditTest, WindowManagerMarkersDraggedOnThePositionBarSaveTheFramesBetweenThem) {
  TTruePlace start = StartPlaced();
  ASSERT_GT(start.Width, 0);
  // Dragged by its toolbar until the hole covers the painted block, whose pictures change.
  ASSERT_TRUE(desktop_.DragWindow(start, ToolbarGrip(start), -80, -120, [&] {
    return desktop_.TruePlace();
  })) << "the window did not follow the drag";
  const GiflibAnimation original =
      RecordByHand(desktop_, ViewfinderButton(start, kRecordButtonLeft), 1800ms, folder_);
  const std::vector<fs::path> recorded = folder_.Gifs();
  ASSERT_EQ(recorded.size(), 1u) << "no recording saved";
  const int count = int(original.Frames.size());
  ASSERT_GE(count, 6) << "too few frames to trim";

  std::optional<TTruePlace> player;
  ASSERT_TRUE(WaitFor([&] { return (player = desktop_.TruePlace()) && player->Top > 0; }, 20s))
      << "no player after the recording";
  std::this_thread::sleep_for(500ms);
  // The markers' row: the lowest rows of the position bar.
  const TWindowPlace bar = PositionBarOf(*player);
  const int markerY = bar.Y + bar.Height - 2;
  std::vector<int> ends;
  ASSERT_TRUE(
      WaitFor([&] { return (ends = MarkersInRow(bar.X, markerY, bar.Width)).size() == 2; }, 10s))
      << "no in and out markers on the position bar";
  const int first = ends[0], last = ends[1];
  const auto frameAt = [&](int x) {
    return int(std::lround(double(x - first) * (count - 1) / (last - first)));
  };
  const auto xOf = [&](int frame) { return first + (last - first) * frame / (count - 1); };

  const int wantIn = count / 3, wantOut = count - 2;
  desktop_.Drag({first, markerY}, {xOf(wantIn), markerY});
  desktop_.Drag({last, markerY}, {xOf(wantOut), markerY});
  std::vector<int> moved;
  ASSERT_TRUE(WaitFor(
      [&] {
        moved = MarkersInRow(bar.X, markerY, bar.Width);
        return moved.size() == 2 && frameAt(moved[0]) == wantIn && frameAt(moved[1]) == wantOut;
      },
      10s))
      << "the markers did not follow the drags: " << ::testing::PrintToString(moved);

  // The toolbar button that shows while the markers are set.
  desktop_.Click(PlayerTrimButton(*player));
  const std::vector<fs::path> gifs = folder_.WaitForGifs(1);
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
