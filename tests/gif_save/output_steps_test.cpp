// The steps that make a saved recording smaller (frame rate, scale, lossy LZW) and the size
// budget that chooses them, checked through giflib.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numeric>

#include "gif/frame_list.h"
#include "gif/frame_rate_source.h"
#include "gif/recording_save.h"
#include "gif/scaled_frame_source.h"
#include "gif/size_budget.h"
#include "recording/recorder.h"
#include "support/giflib_frames.h"
#include "support/screen_recording.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

constexpr TOptimizationFlags kAll = ooCrop | ooMerge | ooCleanup | ooColorMap;

// A desktop recording in full colour: scrolling text, a moving dialog, a photo, a cursor.
TFrameList Desktop(int width, int height, int frames, uint16_t delayCs = 10) {
  TFrameList list(width, height, 4);
  for (int i = 0; i < frames; ++i) {
    const TBitmap capture = ScreenRecordingFrame(width, height, i);
    list.Add({capture.Bits().begin(), capture.Bits().end()}, delayCs);
  }
  return list;
}

// The same as the recorder keeps it with the halftone reduction.
TFrameList HalftoneDesktop(int width, int height, int frames, uint16_t delayCs = 10) {
  TFrameList list(width, height, 1);
  for (int i = 0; i < frames; ++i)
    list.Add(HalftoneIndices(ScreenRecordingFrame(width, height, i)), delayCs);
  return list;
}

double Distance(uint32_t a, uint32_t b) {
  double sum = 0;
  for (int shift : {0, 8, 16}) {
    const double d = double((a >> shift) & 0xFF) - double((b >> shift) & 0xFF);
    sum += d * d;
  }
  return std::sqrt(sum);
}

// Steps set one field at a time: a field left out of a brace list is an error here.
template <typename TSet>
TOutputSteps Steps(TSet set) {
  TOutputSteps steps;
  set(steps);
  return steps;
}

int TotalTime(const GiflibAnimation& gif) {
  return std::accumulate(gif.Delays.begin(), gif.Delays.end(), 0);
}

class OutputStepsTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (folder_.Path() / name).string(); }
  TOutputResult Save(TFrameSource& frames, TReductionMode mode, const TOutputSteps& steps,
                     const std::string& name, bool writeOverBudget = true) {
    TSaveOptions options;
    options.Flags = kAll;
    return SaveOutput(frames, mode, steps, options, Path(name), TPublish::Replace, writeOverBudget);
  }

  TestFolder folder_{"quillon_output_steps"};
};

// Every pixel of every composed frame stays within the distance of the exact save, in either
// kind of recording, and the files get smaller as the distance grows.
TEST_F(OutputStepsTest, LossyMovesNoPixelFurtherThanItsDistance) {
  for (const TReductionMode mode : {TReductionMode::Windows256, TReductionMode::Quantize}) {
    TFrameList frames =
        mode == TReductionMode::Windows256 ? HalftoneDesktop(200, 150, 12) : Desktop(200, 150, 12);
    const GiflibAnimation exact = ReadWithGiflib(Save(frames, mode, {}, "exact.gif").Path);
    const uint64_t exactBytes = fs::file_size(Path("exact.gif"));
    uint64_t previousBytes = exactBytes;
    for (const int distance : {12, 60, 160}) {
      SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << ", distance " << distance);
      const TOutputResult lossy =
          Save(frames, mode, Steps([&](TOutputSteps& s) { s.Lossy = distance; }), "lossy.gif");
      const GiflibAnimation gif = ReadWithGiflib(lossy.Path);
      ASSERT_EQ(gif.Frames.size(), exact.Frames.size());
      EXPECT_EQ(gif.Delays, exact.Delays);
      double worst = 0;
      for (size_t f = 0; f < gif.Frames.size(); ++f)
        for (size_t i = 0; i < gif.Frames[f].size(); ++i)
          worst = std::max(worst, Distance(gif.Frames[f][i], exact.Frames[f][i]));
      EXPECT_LE(worst, distance);
      EXPECT_LE(lossy.Bytes, previousBytes);
      previousBytes = lossy.Bytes;
    }
    // The halftone palette's entries lie 51 apart: small distances may find no neighbour, and
    // smooth areas move only a fifth of the distance.
    EXPECT_LT(previousBytes, exactBytes * 9 / 10);
  }
}

// Error hides in busy areas and shows in smooth ones: beside grain, a slow grey ramp keeps within
// a fifth of the distance while the grain moves further.
TEST_F(OutputStepsTest, LossyKeepsSmoothAreasCloserThanBusyOnes) {
  constexpr int kWidth = 256, kHeight = 64, kHalf = kWidth / 2, kDistance = 40;
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  uint32_t seed = 7;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint8_t grey = x < kHalf ? uint8_t(100 + 2 * (x / 8)) : uint8_t(seed >> 24);
      uint8_t* p = pixels.data() + (size_t(y) * kWidth + size_t(x)) * 4;
      p[0] = p[1] = p[2] = grey;
    }
  TFrameList frames(kWidth, kHeight, 4);
  frames.Add(pixels, 10);
  const GiflibAnimation exact =
      ReadWithGiflib(Save(frames, TReductionMode::Quantize, {}, "exact.gif").Path);
  const GiflibAnimation lossy =
      ReadWithGiflib(Save(frames, TReductionMode::Quantize,
                          Steps([](TOutputSteps& s) { s.Lossy = kDistance; }), "lossy.gif")
                         .Path);
  ASSERT_EQ(lossy.Frames.size(), 1u);
  double smooth = 0, busy = 0;
  for (size_t i = 0; i < lossy.Frames[0].size(); ++i) {
    const double moved = Distance(lossy.Frames[0][i], exact.Frames[0][i]);
    double& worst = int(i % kWidth) < kHalf ? smooth : busy;
    worst = std::max(worst, moved);
  }
  EXPECT_LE(smooth, kDistance / 5.0);
  EXPECT_GT(busy, kDistance / 5.0);
  EXPECT_LE(busy, kDistance);
}

// A lossy frame that writes few colours far down the global table is renumbered into a small
// table of its own, where that saves more than the table's bytes: here eight frames each draw a
// large area in four colours of their own. The halftone palette's entries lie 51 apart, so at
// distance 12 nothing moves: the renumbered frames must show exactly what the plain save shows.
TEST_F(OutputStepsTest, LossyFramesOfFewColoursTakeATableOfTheirOwn) {
  constexpr int kWidth = 200, kHeight = 150;
  TFrameList frames(kWidth, kHeight, 1);
  std::vector<uint8_t> picture(size_t(kWidth) * kHeight);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(20 + (i * 7 + i / kWidth) % 200);
  frames.Add(picture, 10);
  for (int frame = 1; frame <= 8; ++frame) {
    for (int y = 10; y < 130; ++y)
      for (int x = 20; x < 180; ++x)
        picture[size_t(y * kWidth + x)] = uint8_t(20 + 4 * frame + (x / 3 + y / 2) % 4);
    frames.Add(picture, 10);
  }
  const TReductionMode mode = TReductionMode::Windows256;
  const GiflibAnimation exact = ReadWithGiflib(Save(frames, mode, {}, "exact.gif").Path);
  const TOutputResult lossy =
      Save(frames, mode, Steps([](TOutputSteps& s) { s.Lossy = 12; }), "lossy.gif");
  const GiflibAnimation gif = ReadWithGiflib(lossy.Path);
  EXPECT_EQ(exact.LocalTables, 0);
  EXPECT_GT(gif.LocalTables, 0);
  EXPECT_TRUE(gif.Frames == exact.Frames);
  EXPECT_LT(lossy.Bytes, fs::file_size(Path("exact.gif")));
}

// Frames join in periods of 1/fps second; the total time and the last picture stay.
TEST_F(OutputStepsTest, AFrameRateKeepsTheTotalTimeAndTheLastPicture) {
  struct TCase {
    std::vector<uint16_t> Delays;
    int Fps;
    size_t Frames;  // frames given
  };
  const std::vector<TCase> cases = {
      {{10, 10, 10, 10, 10, 10}, 5, 4},   // 0-20, 20-40, 40-50, and the last frame
      {{3, 7, 3, 7, 3, 7, 3, 7}, 10, 5},  // two ticks a period, then the last one alone
      {{50, 50, 50}, 10, 3},              // slower than the rate already
      {{65000, 600, 600, 2}, 1, 4},       // joins stop short of the longest delay
      {{4}, 25, 1},                       // one frame
  };
  for (const TCase& c : cases) {
    TFrameList source(2, 1);
    for (size_t i = 0; i < c.Delays.size(); ++i) source.Add({uint8_t(i), uint8_t(i)}, c.Delays[i]);
    TFrameRateSource rate(source, c.Fps);
    for (int pass = 0; pass < 2; ++pass) {  // the same after a rewind
      rate.Rewind();
      std::vector<uint8_t> pixels;
      uint16_t delay = 0;
      int64_t total = 0;
      size_t count = 0;
      while (rate.Next(pixels, delay)) total += delay, ++count;
      EXPECT_EQ(total, std::accumulate(c.Delays.begin(), c.Delays.end(), int64_t(0)));
      EXPECT_EQ(count, c.Frames) << "fps " << c.Fps;
      EXPECT_EQ(pixels[0], c.Delays.size() - 1);
    }
  }
  // Saved: the file lasts as long as the recording.
  TFrameList frames = HalftoneDesktop(120, 90, 30, 7);
  const GiflibAnimation gif =
      ReadWithGiflib(Save(frames, TReductionMode::Windows256,
                          Steps([&](TOutputSteps& s) { s.Fps = 5; }), "rate.gif")
                         .Path);
  EXPECT_EQ(TotalTime(gif), 30 * 7);
  EXPECT_LE(gif.Frames.size(), size_t(30 * 7 * 5 / 100 + 2));
}

// Each new pixel is the mean of the area it covers, parts of pixels by their part.
TEST_F(OutputStepsTest, ScalingAveragesTheCoveredArea) {
  // One row of grey levels 0, 30, 60, 90, 120, 150, scaled from 6 to 4 and to 3 pixels.
  TFrameList row(6, 1, 4);
  std::vector<uint8_t> pixels;
  for (int level : {0, 30, 60, 90, 120, 150})
    pixels.insert(pixels.end(), 3, uint8_t(level)), pixels.push_back(0);
  row.Add(pixels, 9);
  const std::vector<std::pair<int, std::vector<int>>> cases = {
      {4, {10, 50, 100, 140}},  // 1.5 pixels each: (0 + 30 / 2) / 1.5 = 10 ...
      {3, {15, 75, 135}},
      {6, {0, 30, 60, 90, 120, 150}},
  };
  for (const auto& [width, expected] : cases) {
    TScaledFrameSource scaled(row, width, 1);
    scaled.Rewind();
    std::vector<uint8_t> out;
    uint16_t delay = 0;
    ASSERT_TRUE(scaled.Next(out, delay));
    EXPECT_EQ(delay, 9);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(out[size_t(x * 4 + c)], expected[size_t(x)]) << width;
  }
  // A halftone recording scaled to 60 % keeps its length and gets the new size.
  TFrameList frames = HalftoneDesktop(200, 100, 6);
  const TOutputResult result = Save(frames, TReductionMode::Windows256,
                                    Steps([&](TOutputSteps& s) { s.Scale = 0.6; }), "scaled.gif");
  const GiflibAnimation gif = ReadWithGiflib(result.Path);
  EXPECT_EQ(gif.Width, 120);
  EXPECT_EQ(gif.Height, 60);
  EXPECT_EQ(TotalTime(gif), 60);
  EXPECT_NE(result.Summary.find("60 % scale"), std::string::npos) << result.Summary;
  EXPECT_EQ(ReadWithGiflib(Save(frames, TReductionMode::Windows256,
                                Steps([&](TOutputSteps& s) { s.Width = 50; }), "w.gif")
                               .Path)
                .Height,
            25);
}

// Only what a frame changed is averaged again: each frame comes out as it does scaled alone, by
// whole boxes and by parts of pixels, from either kind of recording, and again after a rewind.
TEST_F(OutputStepsTest, AFrameScaledAfterAnotherIsAsScaledAlone) {
  for (const int bytes : {1, 4}) {
    TFrameList frames = bytes == 1 ? HalftoneDesktop(160, 120, 14) : Desktop(160, 120, 14);
    for (const auto& [width, height] : {std::pair{80, 60}, std::pair{53, 37}}) {
      SCOPED_TRACE(::testing::Message() << bytes << " bytes, " << width << "x" << height);
      TScaledFrameSource scaled(frames, width, height);
      for (int pass = 0; pass < 2; ++pass) {
        scaled.Rewind();
        frames.Rewind();
        std::vector<uint8_t> out, frame;
        uint16_t delay = 0;
        for (int k = 0; scaled.Next(out, delay); ++k) {
          // The source has moved on with the scaled one; its frame k again, alone.
          TFrameList alone(frames.Width(), frames.Height(), bytes);
          TFrameList copy = frames;
          copy.Rewind();
          for (int i = 0; i <= k; ++i) copy.Next(frame, delay);
          alone.Add(frame, delay);
          TScaledFrameSource single(alone, width, height);
          std::vector<uint8_t> expected;
          ASSERT_TRUE(single.Next(expected, delay));
          ASSERT_TRUE(out == expected) << "frame " << k << ", pass " << pass;
        }
      }
    }
  }
}

// A budget below the plain file is met, and the summary says how; one no step can reach is
// refused without a file, or written with the summary saying it is over.
TEST_F(OutputStepsTest, TheBudgetIsMetOrTheRefusalIsClear) {
  for (const TReductionMode mode : {TReductionMode::Windows256, TReductionMode::Quantize}) {
    SCOPED_TRACE(int(mode));
    TFrameList frames = mode == TReductionMode::Windows256 ? HalftoneDesktop(320, 240, 40, 5)
                                                           : Desktop(320, 240, 40, 5);
    const uint64_t plain = Save(frames, mode, {}, "plain.gif").Bytes;
    for (const double share : {0.9, 0.5, 0.25}) {
      const int64_t budget = int64_t(double(plain) * share);
      const TOutputResult result =
          Save(frames, mode, Steps([&](TOutputSteps& s) { s.MaxBytes = budget; }), "budget.gif");
      ASSERT_FALSE(result.OverBudget) << result.Summary;
      EXPECT_LE(fs::file_size(result.Path), uint64_t(budget));
      EXPECT_EQ(fs::file_size(result.Path), result.Bytes);
      EXPECT_EQ(TotalTime(ReadWithGiflib(result.Path)), 40 * 5);
      EXPECT_NE(result.Summary.find(": "), std::string::npos);
      EXPECT_NE(result.Summary.rfind(" KB"), std::string::npos) << result.Summary;
    }
    // A budget the plain file meets changes nothing.
    const TOutputResult roomy =
        Save(frames, mode, Steps([&](TOutputSteps& s) { s.MaxBytes = int64_t(plain) + 1; }),
             "roomy.gif");
    EXPECT_EQ(roomy.Bytes, plain);
    EXPECT_EQ(roomy.Summary.substr(0, 12), "as recorded:");

    const TOutputResult refused =
        Save(frames, mode, Steps([&](TOutputSteps& s) { s.MaxBytes = 300; }), "refused.gif", false);
    EXPECT_TRUE(refused.OverBudget);
    EXPECT_TRUE(refused.Path.empty());
    EXPECT_FALSE(fs::exists(Path("refused.gif")));
    EXPECT_NE(refused.Summary.find("over the budget of 300 bytes"), std::string::npos)
        << refused.Summary;
    const TOutputResult kept =
        Save(frames, mode, Steps([&](TOutputSteps& s) { s.MaxBytes = 300; }), "kept.gif", true);
    EXPECT_TRUE(kept.OverBudget);
    EXPECT_EQ(fs::file_size(kept.Path), kept.Bytes);
    // A byte under the smallest file, both sizes would read alike in KB: they are told in bytes.
    const int64_t under = int64_t(kept.Bytes) - 1;
    const TOutputResult close =
        Save(frames, mode, Steps([&](TOutputSteps& s) { s.MaxBytes = under; }), "close.gif", false);
    EXPECT_NE(close.Summary.find(std::to_string(kept.Bytes) + " bytes, over the budget of " +
                                 std::to_string(under) + " bytes"),
              std::string::npos)
        << close.Summary;
  }
}

// Text stays readable: a budget that half the size meets at fewer frames keeps half the size
// rather than a quarter, and one the full size meets at three frames a second keeps the full size.
TEST_F(OutputStepsTest, TheBudgetDropsFramesBeforeItMakesTextTooSmallToRead) {
  TFrameList frames = Desktop(320, 240, 40, 5);
  struct TCase {
    double Scale;
    int Fps;
  };
  for (const TCase& kept : {TCase{0.5, 3}, TCase{0.5, 2}, TCase{1.0, 3}}) {
    SCOPED_TRACE(std::to_string(kept.Scale) + " at " + std::to_string(kept.Fps) + " fps");
    const TOutputSteps reached = Steps([&](TOutputSteps& s) {
      s.Fps = kept.Fps, s.Scale = kept.Scale, s.Lossy = kept.Scale < 1 ? 20 : 0;
    });
    const uint64_t reachedBytes = Save(frames, TReductionMode::Quantize, reached, "r.gif").Bytes;
    const TOutputResult result =
        Save(frames, TReductionMode::Quantize,
             Steps([&](TOutputSteps& s) { s.MaxBytes = int64_t(double(reachedBytes) * 1.15); }),
             "budget.gif");
    ASSERT_FALSE(result.OverBudget) << result.Summary;
    EXPECT_EQ(result.Used.Scale, kept.Scale) << result.Summary;
    EXPECT_GE(result.Used.Fps, kept.Fps) << result.Summary;
    EXPECT_EQ(TotalTime(ReadWithGiflib(result.Path)), 40 * 5);
  }
}

// The recorder's save takes the steps of its options: the recording fits its budget and the
// result says how, in either kind of recording.
TEST_F(OutputStepsTest, TheRecorderSavesWithinItsBudget) {
  for (const TReductionMode mode : {TReductionMode::Windows256, TReductionMode::Quantize}) {
    TRecorder recorder;
    recorder.Options.TimerMs = 50;
    recorder.Options.Flags = kAll;
    recorder.Options.Reduction = mode;
    recorder.Options.OutputPath = Path("recorded.gif");
    recorder.Options.Publish = TPublish::Replace;
    recorder.Options.Output.MaxBytes = 40 * 1024;
    recorder.SpoolFolder = folder_.Path().string();
    recorder.DropFramesWhenBehind = false;
    for (int i = 0; i < 30; ++i) recorder.AddCapturedFrame(ScreenRecordingFrame(320, 240, i));
    const TRecordingResult result = recorder.Finish();
    ASSERT_EQ(result.Outcome, TRecordingOutcome::Saved) << result.Reason;
    EXPECT_FALSE(result.OverBudget);
    EXPECT_LE(fs::file_size(result.Path), 40u * 1024) << result.Summary;
    EXPECT_NE(result.Summary.find(" KB"), std::string::npos) << result.Summary;
    EXPECT_EQ(result.Summary.find("as recorded"), std::string::npos) << result.Summary;
  }
}

}  // namespace
}  // namespace quillon::testing
