// Edits of a GIF read back by giflib: the edited file shows exactly the chosen pictures of the
// original for exactly their time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <stdexcept>

#include "edit/edit_plan.h"
#include "gif/frame_list.h"
#include "support/giflib_frames.h"
#include "support/screen_recording.h"
#include "support/screen_scenarios.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

// The original's picture size; Cropped indexes rows by kWidth, so it only works on pictures of
// this width.
constexpr int kWidth = 40, kHeight = 30;

// What a viewer sees: pictures with how long each shows, equal neighbours joined.
using TTimeline = std::vector<std::pair<std::vector<uint32_t>, int>>;

// Neighbouring equal pictures are joined into one entry with their delays summed, so an edit that
// merges or keeps repeated frames compares equal when a viewer would see the same. For example,
// pictures A, A, B with delays 5, 7, 10 give (A, 12), (B, 10). delays must be at least as long as
// pictures.
TTimeline Shown(const std::vector<std::vector<uint32_t>>& pictures,
                const std::vector<int>& delays) {
  TTimeline shown;
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (!shown.empty() && shown.back().first == pictures[i])
      shown.back().second += delays[i];
    else
      shown.push_back({pictures[i], delays[i]});
  }
  return shown;
}

// Copies rows Top up to but not including Bottom and columns Left up to but not including Right,
// row by row.
std::vector<uint32_t> Cropped(const std::vector<uint32_t>& picture, const TPixelRect& rect) {
  std::vector<uint32_t> cut;
  for (int y = rect.Top; y < rect.Bottom; ++y)
    for (int x = rect.Left; x < rect.Right; ++x) cut.push_back(picture[size_t(y * kWidth + x)]);
  return cut;
}

// An original of 12 frames: 0-2 the same picture, 3-8 a block moving over a striped background
// and a caret blinking, 9-11 the same as 8. Saved with transparent unchanged pixels so that the
// pictures are composed, and without joining equal frames so that every frame is an image.
class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TFrameList frames(kWidth, kHeight);
    for (int i = 0; i < 12; ++i) {
      // step is 0 for frames 0 to 2, rises by one from frame 3 to frame 8, and stays 6 for frames
      // 9 to 11, which gives the still ends the cases below rely on.
      const int step = std::clamp(i, 2, 8) - 2;
      std::vector<uint8_t> pixels(size_t(kWidth * kHeight));
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          // Stripes of the values 20 to 23 change every three rows. The 8x8 block at rows 10-17
          // moves 4 pixels right per step, and the caret at column 35 shows on odd steps, that is,
          // in frames 3, 5 and 7.
          uint8_t color = uint8_t(20 + (y / 3) % 4);
          if (x >= 4 * step && x < 4 * step + 8 && y >= 10 && y < 18) color = 200;
          if (step % 2 == 1 && x == 35 && y < 5) color = 0;
          pixels[size_t(y * kWidth + x)] = color;
        }
      frames.Add(std::move(pixels), uint16_t(kDelays[size_t(i)]));
    }
    TSaveOptions options;
    options.Flags = ooMerge | ooCleanup;
    SaveRecording(frames, options, original_.string());
    source_ = ReadWithGiflib(original_.string());
    // These checks stop the fixture if saving joined frames or changed a delay, the zero of frame
    // 5 included. Every case indexes source_ by original frame number.
    ASSERT_EQ(source_.Frames.size(), 12u);
    ASSERT_EQ(source_.Delays, std::vector<int>(kDelays.begin(), kDelays.end()));
  }

  // Edits are saved with the crop, merge, cleanup and colour map flags, so checks compare through
  // Shown or whole pictures rather than frame by frame.
  GiflibAnimation Edit(const TEditPlan& plan) {
    TSaveOptions options;
    options.Flags = ooCrop | ooMerge | ooCleanup | ooColorMap;
    SaveEditedGif(original_.string(), plan, options, edited_.string(), TPublish::Replace);
    return ReadWithGiflib(edited_.string());
  }

  // They sum to 76 hundredths, the 760 ms end given in the first test.
  static constexpr std::array<int, 12> kDelays = {5, 7, 10, 3, 1, 0, 12, 9, 4, 6, 8, 11};
  TestFolder folder_{"quillon_edit"};
  std::filesystem::path original_ = folder_ / "original.gif";
  std::filesystem::path edited_ = folder_ / "edited.gif";
  GiflibAnimation source_;
};

struct TChosen {
  const char* Name;
  TEditPlan Plan;
  std::vector<size_t> Frames;  // of the original, in order
  std::vector<int> Delays;     // empty: the original frames' own
};

// The flag of TFramePoint tells a time in milliseconds (true) from a frame number (false).
TFramePoint Frame(int64_t n) {
  return {false, n};
}
TFramePoint Ms(int64_t ms) {
  return {true, ms};
}

// Each builder sets one step of the plan and leaves the rest as a default TEditPlan has them.
TEditPlan Trim(TFramePoint from, TFramePoint to) {
  TEditPlan plan;
  plan.From = from;
  plan.To = to;
  return plan;
}
TEditPlan Cut(int from, int to) {
  TEditPlan plan;
  plan.CutFrom = Frame(from);
  plan.CutTo = Frame(to);
  return plan;
}
TEditPlan StillEnds() {
  TEditPlan plan;
  plan.CutStillEnds = true;
  return plan;
}
TEditPlan KeepEvery(int n) {
  TEditPlan plan;
  plan.KeepEvery = n;
  return plan;
}

// Traced: 130 ms falls inside frame 2 (120-220) and 385 ms inside frame 7, so a time picks the
// frame showing then, and 99999 ms stops at the last frame. Still ends keep the last of frames 0-2
// and the first of frames 8-11. Keeping every 3rd gives each kept frame the time of those dropped
// after it: 5+7+10 = 22, 3+1+0 = 4, 12+9+4 = 25 and 6+8+11 = 25, so the total stays 76.
TEST_F(EditTest, TheEditedFileShowsExactlyTheChosenPicturesForTheirTime) {
  // Start times (ms): 0 50 120 220 250 260 260 380 470 510 570 650; the end 760.
  const std::vector<TChosen> cases = {
      {"trim by frame", Trim(Frame(3), Frame(7)), {3, 4, 5, 6, 7}, {}},
      {"trim by time", Trim(Ms(130), Ms(385)), {2, 3, 4, 5, 6, 7}, {}},
      {"trim past the end by time", Trim(Ms(450), Ms(99999)), {7, 8, 9, 10, 11}, {}},
      {"cut", Cut(4, 9), {0, 1, 2, 3, 10, 11}, {}},
      {"still ends", StillEnds(), {2, 3, 4, 5, 6, 7, 8}, {}},
      {"keep every 3rd", KeepEvery(3), {0, 3, 6, 9}, {22, 4, 25, 25}},
      {"keep every 5th", KeepEvery(5), {0, 5, 10}, {26, 31, 19}},
  };
  for (const TChosen& c : cases) {
    SCOPED_TRACE(c.Name);
    const GiflibAnimation edited = Edit(c.Plan);
    std::vector<std::vector<uint32_t>> pictures;
    std::vector<int> delays = c.Delays;
    for (size_t i : c.Frames) {
      pictures.push_back(source_.Frames[i]);
      if (c.Delays.empty()) delays.push_back(source_.Delays[i]);
    }
    EXPECT_EQ(Shown(edited.Frames, edited.Delays), Shown(pictures, delays));
    EXPECT_EQ(edited.Width, kWidth);
    EXPECT_TRUE(edited.LoopsForever);
  }
}

// Every trim of a file whose frames are cropped, partly see-through and at times restored to the
// picture before them: whether the kept frames' blocks are copied or saved anew, the trimmed file
// shows the same.
TEST_F(EditTest, EveryTrimOfAFullyOptimisedFileShowsTheSame) {
  // A tooltip and a caret that show for a tick.
  const std::vector<TBitmap> captures = ScreenScenarios()[5].Captures;
  TFrameList frames(captures[0].Width(), captures[0].Height());
  // The delays 4, 5, 6 and so on make every frame's time differ, so a time moved to a neighbour
  // changes the timeline.
  for (size_t i = 0; i < captures.size(); ++i)
    frames.Add(HalftoneIndices(captures[i]), uint16_t(4 + i));
  TSaveOptions options;
  options.Flags = ooCrop | ooMerge | ooCleanup | ooColorMap;
  SaveRecording(frames, options, original_.string());
  const GiflibAnimation source = ReadWithGiflib(original_.string());
  // Without a frame whose GIF disposal is 3, restore to previous, the loop below would not reach
  // the case it is about.
  ASSERT_NE(std::find(source.Disposals.begin(), source.Disposals.end(), 3), source.Disposals.end())
      << "no frame restores the picture before it";
  const int count = int(source.Frames.size());
  for (int first = 0; first < count; ++first) {
    // Each start is paired with itself, the last frame and the midpoint. With 6 frames, for
    // example, first 2 is tried to 2, 5 and 4.
    for (const int last : {first, count - 1, (first + count) / 2}) {
      SCOPED_TRACE(std::to_string(first) + " to " + std::to_string(last));
      const GiflibAnimation edited = Edit(Trim(Frame(first), Frame(last)));
      std::vector<std::vector<uint32_t>> pictures(source.Frames.begin() + first,
                                                  source.Frames.begin() + last + 1);
      std::vector<int> delays(source.Delays.begin() + first, source.Delays.begin() + last + 1);
      if (first == last) {
        // A one-frame trim is checked only by its last picture; its delay is not compared.
        EXPECT_EQ(edited.Frames.back(), pictures[0]);
      } else {
        EXPECT_EQ(Shown(edited.Frames, edited.Delays), Shown(pictures, delays));
      }
    }
  }
}

TEST_F(EditTest, CropCutsEveryPictureToTheRectangle) {
  TEditPlan plan;
  const TPixelRect rect{3, 8, 23, 21};
  plan.Crop = rect;
  const GiflibAnimation edited = Edit(plan);
  ASSERT_EQ(edited.Width, rect.Width());
  ASSERT_EQ(edited.Height, rect.Height());
  std::vector<std::vector<uint32_t>> pictures;
  for (const auto& picture : source_.Frames) pictures.push_back(Cropped(picture, rect));
  EXPECT_EQ(Shown(edited.Frames, edited.Delays), Shown(pictures, source_.Delays));
}

// Each frame shows for its own time divided by the factor and never below two hundredths; what a
// short frame gains is taken from those after it, so the whole is the exact time divided.
TEST_F(EditTest, SpeedScalesEveryDelayAndKeepsTheTotalExact) {
  const int total = std::accumulate(kDelays.begin(), kDelays.end(), 0);
  for (const double speed : {0.5, 2.0, 3.0, 1.7}) {
    SCOPED_TRACE(speed);
    TEditPlan plan;
    plan.Speed = speed;
    const GiflibAnimation edited = Edit(plan);
    int shownTotal = 0, given = 0, before = 0;
    const TTimeline shown = Shown(edited.Frames, edited.Delays);
    const TTimeline expected = Shown(source_.Frames, source_.Delays);
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].first, expected[i].first);
      before += expected[i].second;
      given += shown[i].second;
      shownTotal += shown[i].second;
      // A picture with zero delay, such as frame 5, must still show for 2.
      EXPECT_GE(shown[i].second, 2);
      // The scaled time may run ahead of its exact share but never more than a hundredth behind
      // it, so rounding does not drift.
      EXPECT_GE(given, before / speed - 1) << "frame " << i;
    }
    // For example, 76 at 1.7 is 44.7, which rounds to 45; at 3, 25.3 becomes 25.
    EXPECT_EQ(shownTotal, int(std::lround(total / speed)));
  }
}

TEST_F(EditTest, StepsCombineInTheirOrder) {
  TEditPlan plan = Trim(Frame(1), Frame(10));
  plan.CutFrom = Frame(4);
  plan.CutTo = Frame(5);
  plan.CutStillEnds = true;  // of 1, 2, 3, 6 .. 10: from 2 to 8
  plan.Speed = 0.5;          // 20, 6, 24, 18, 8
  plan.KeepEvery = 2;        // 2 (26), 6 (42), 8 (8)
  plan.Crop = TPixelRect{0, 0, 30, 20};
  const GiflibAnimation edited = Edit(plan);
  std::vector<std::vector<uint32_t>> pictures;
  // The original's frames 2, 6 and 8, each cut by the plan's rectangle, shown for the delays
  // traced above.
  for (size_t i : {2, 6, 8}) pictures.push_back(Cropped(source_.Frames[i], *plan.Crop));
  EXPECT_EQ(Shown(edited.Frames, edited.Delays), Shown(pictures, {26, 42, 8}));
}

TEST_F(EditTest, AStillRecordingKeepsOnePicture) {
  TFrameList frames(4, 4);
  // All three frames are equal and so all are still end, yet one picture must remain, equal to the
  // original's last.
  for (int i = 0; i < 3; ++i) frames.Add(std::vector<uint8_t>(16, 7), 10);
  SaveRecording(frames, TSaveOptions{}, original_.string());
  const GiflibAnimation edited = Edit(StillEnds());
  ASSERT_EQ(edited.Frames.size(), 1u);
  EXPECT_EQ(edited.Frames[0], ReadWithGiflib(original_.string()).Frames[2]);
}

TEST_F(EditTest, APlanThatDoesNotFitFailsAndWritesNothing) {
  TEditPlan crop;
  crop.Crop = TPixelRect{30, 0, 41, 10};
  TEditPlan speed;
  speed.Speed = 0;
  TEditPlan everything = Cut(0, 11);
  // Frame 12 is past frames 0 to 11, and cutting 0 to 11 removes them all. Every plan must throw
  // before an edited file appears.
  const std::vector<std::pair<const char*, TEditPlan>> plans = {
      {"from past the end", Trim(Frame(12), Frame(12))},
      {"to before from", Trim(Frame(5), Frame(4))},
      {"cut end before its start", Cut(6, 2)},
      {"nothing left", everything},
      {"crop outside", crop},
      {"speed 0", speed},
  };
  for (const auto& [name, plan] : plans) {
    SCOPED_TRACE(name);
    EXPECT_THROW(Edit(plan), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(edited_));
  }
}

TEST_F(EditTest, UnreadableInputsFailClearly) {
  TSaveOptions options;
  // Editing a file onto its own path is refused as a wrong argument; the unreadable inputs below
  // throw runtime_error instead.
  EXPECT_THROW(
      SaveEditedGif(original_.string(), {}, options, original_.string(), TPublish::Replace),
      std::invalid_argument);
  // A file that starts like a GIF but holds nothing usable, and an empty one.
  std::ofstream(folder_ / "damaged.gif") << "GIF89a\x05";
  std::ofstream(folder_ / "empty.gif");
  for (const char* name : {"missing.gif", "damaged.gif", "empty.gif"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(
        SaveEditedGif((folder_ / name).string(), {}, options, edited_.string(), TPublish::Replace),
        std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(edited_));
  }
}

}  // namespace
}  // namespace quillon::testing
