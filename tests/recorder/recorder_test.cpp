// A recording from capture ticks to the written file, read back by giflib.

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "recording/recorder.h"
#include "recording/spool_reader.h"
#include "support/giflib_frames.h"
#include "support/screen_scenarios.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// Everything a recorder says through its outputs.
struct RecorderLog {
  std::vector<std::string> CountTexts;
  std::vector<bool> LabelVisible, ProgressVisible;
  std::vector<int> Progress;
  std::vector<TRecordingResult> Done;

  void Connect(TRecorder& recorder) {
    recorder.OnCountText = [this](const std::string& text) { CountTexts.push_back(text); };
    recorder.OnLabelVisible = [this](bool shown) { LabelVisible.push_back(shown); };
    recorder.OnProgress = [this](int percent) { Progress.push_back(percent); };
    recorder.OnProgressVisible = [this](bool shown) { ProgressVisible.push_back(shown); };
    recorder.OnDone = [this](const TRecordingResult& result) { Done.push_back(result); };
  }
};

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettings(1, 150);
    recorder_.Options.OutputPath = Output();
    recorder_.SpoolFolder = spoolFolder_.Path().string();
    recorder_.DropFramesWhenBehind = false;  // ticks here come faster than a screen's
    log_.Connect(recorder_);
  }

  // The settings as the settings file holds them: a flag is on only when it is 1.
  void SetSettings(int32_t flags, int32_t timer) {
    recorder_.Options.Flags = flags == 1 ? ooCrop | ooMerge | ooCleanup | ooColorMap : 0;
    recorder_.Options.TimerMs = timer;
  }
  std::string Output() const { return (folder_ / "recording.gif").string(); }

  TRecordingResult Record(const std::vector<TBitmap>& captures) {
    for (const TBitmap& capture : captures) recorder_.AddCapturedFrame(capture);
    return recorder_.Finish();
  }

  TestFolder folderHolder_{"quillon_recorder"};
  const fs::path& folder_ = folderHolder_.Path();
  TestFolder spoolFolder_{"quillon_recorder_spool"};
  TRecorder recorder_;
  RecorderLog log_;
};

struct ScenarioCase {
  ScreenScenario Scenario;
  int32_t Flags;
};

class RecorderScenario : public RecorderTest, public ::testing::WithParamInterface<ScenarioCase> {};

// The file shows each capture, mapped to the halftone palette, for exactly as long as it was
// captured: repeated screens may be joined but no time is lost.
TEST_P(RecorderScenario, WritesWhatWasCapturedWithItsTiming) {
  SetSettings(GetParam().Flags, 150);
  const ScreenScenario& scenario = GetParam().Scenario;
  const TRecordingResult result = Record(scenario.Captures);
  ASSERT_EQ(result.Outcome, TRecordingOutcome::Saved) << result.Reason;
  EXPECT_EQ(result.Path, Output());
  EXPECT_EQ(result.FrameCount, int(scenario.Captures.size()));

  const GiflibAnimation gif = ReadWithGiflib(Output());
  std::vector<std::vector<uint32_t>> expected;
  for (const TBitmap& capture : scenario.Captures) expected.push_back(HalftoneScreen(capture));
  const Timeline want = JoinTimeline(expected, std::vector<int>(expected.size(), 15));
  if (gif.Frames.size() == 1) {
    // A still picture: one image, whose time nobody sees.
    ASSERT_EQ(want.size(), 1u);
    EXPECT_TRUE(gif.Frames[0] == want[0].first);
    return;
  }
  EXPECT_TRUE(JoinTimeline(gif.Frames, gif.Delays) == want);
  int total = 0;
  for (int delay : gif.Delays) total += delay;
  EXPECT_EQ(total, 15 * int(scenario.Captures.size()));
  EXPECT_TRUE(gif.LoopsForever);
  EXPECT_EQ(gif.LoopBlocks, 1);
}

std::vector<ScenarioCase> ScenarioCases() {
  std::vector<ScenarioCase> cases;
  for (const ScreenScenario& scenario : ScreenScenarios())
    for (int32_t flags : {1, 0}) cases.push_back({scenario, flags});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(, RecorderScenario, ::testing::ValuesIn(ScenarioCases()),
                         [](const auto& info) {
                           return info.param.Scenario.Name +
                                  (info.param.Flags == 1 ? "_optimised" : "_plain");
                         });

TEST_F(RecorderTest, ThreeTicksGiveThreeLoopingFramesAndACount) {
  SetSettings(0, 150);
  const auto captures = ScreenScenarios()[3].Captures;  // scrolling text
  Record({captures[0], captures[1], captures[2]});
  const GiflibAnimation gif = ReadWithGiflib(Output());
  EXPECT_EQ(gif.Delays, (std::vector<int>{15, 15, 15}));
  EXPECT_TRUE(gif.LoopsForever);
  EXPECT_EQ(gif.LoopBlocks, 1);
  EXPECT_EQ(log_.CountTexts, (std::vector<std::string>{"Count - 1", "Count - 2", "Count - 3"}));
  EXPECT_EQ(log_.LabelVisible, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(log_.ProgressVisible, (std::vector<bool>{true, false}));
  ASSERT_EQ(log_.Done.size(), 1u);
  EXPECT_EQ(log_.Done[0].Outcome, TRecordingOutcome::Saved);
  EXPECT_EQ(recorder_.FrameTotal(), 0);
  EXPECT_TRUE(FindSpools(spoolFolder_.Path().string()).empty());
}

// Only the value 1 switches a step on; with every step off the colour tables are still merged.
TEST_F(RecorderTest, FlagsOtherThanOneCountAsOffAndTablesAreMergedAnyway) {
  const auto captures = ScreenScenarios()[2].Captures;  // moving cursor
  std::string files[2];
  for (int32_t flags : {0, 2}) {
    SetSettings(flags, 150);
    Record(captures);
    std::ifstream file(Output(), std::ios::binary);
    files[flags / 2].assign(std::istreambuf_iterator<char>(file), {});
  }
  EXPECT_EQ(files[0], files[1]);
  const GiflibAnimation gif = ReadWithGiflib(Output());
  EXPECT_GT(gif.GlobalColors, 0);
  EXPECT_EQ(gif.LocalTables, 0);
  EXPECT_EQ(gif.Frames.size(), captures.size());
}

// A save of 7 frames reports 0, then 7, 14, ..., 50 while counting the colours and 57, 64, ...,
// 100 while writing the frames; the bar only moves at multiples of 5.
TEST_F(RecorderTest, ProgressMovesOnlyAtMultiplesOfFive) {
  // The moving cursor, with its resting tick replaced: 7 frames, each unlike the one before.
  const auto captures = ScreenScenarios()[2].Captures;
  std::vector<TBitmap> seven = captures;
  seven[3] = captures[6];
  Record(seven);
  EXPECT_EQ(log_.Progress, (std::vector<int>{0, 35, 50, 85, 100}));
}

TEST_F(RecorderTest, AStopBeforeTheFirstFrameWritesNothing) {
  const TRecordingResult result = recorder_.Finish();
  EXPECT_EQ(result.Outcome, TRecordingOutcome::NothingRecorded);
  EXPECT_FALSE(fs::exists(Output()));
  ASSERT_EQ(log_.Done.size(), 1u);
  EXPECT_EQ(log_.Done[0].Outcome, TRecordingOutcome::NothingRecorded);
  EXPECT_TRUE(log_.Progress.empty());
  EXPECT_EQ(std::count(log_.ProgressVisible.begin(), log_.ProgressVisible.end(), true), 0);
}

struct FailureCase {
  const char* Name;
  const char* Output;  // below the test folder
  TPublish Publish;
  const char* Reason;  // how the reason starts: the step that failed
};

class RecorderFailure : public RecorderTest, public ::testing::WithParamInterface<FailureCase> {};

// A save that cannot complete reports why and where, and leaves no file of its own behind.
TEST_P(RecorderFailure, ReportsTheReasonAndLeavesNoFile) {
  fs::create_directories(folder_ / "a_folder");
  const std::string output = (folder_ / GetParam().Output).string();
  recorder_.Options.OutputPath = output;
  recorder_.Options.Publish = GetParam().Publish;
  const TRecordingResult result = Record(ScreenScenarios()[2].Captures);
  EXPECT_EQ(result.Outcome, TRecordingOutcome::Failed);
  EXPECT_EQ(result.Path, output);
  EXPECT_EQ(result.Reason.rfind(GetParam().Reason + output, 0), 0u) << result.Reason;
  ASSERT_EQ(log_.Done.size(), 1u);
  EXPECT_EQ(log_.Done[0].Outcome, TRecordingOutcome::Failed);
  EXPECT_EQ(log_.LabelVisible.back(), false);
  EXPECT_EQ(log_.ProgressVisible.back(), false);
  std::vector<fs::path> left;
  for (const auto& entry : fs::recursive_directory_iterator(folder_)) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<fs::path>{folder_ / "a_folder"});
  // The frames stay in the spool, for the next start to offer again.
  const std::vector<std::string> spools = FindSpools(spoolFolder_.Path().string());
  ASSERT_EQ(spools.size(), 1u);
  const std::optional<TSpoolFile> spool = TSpoolFile::OpenLeftOver(spools[0]);
  ASSERT_TRUE(spool);
  EXPECT_EQ(TSpoolReader(spool->Fd()).FrameCount(), ScreenScenarios()[2].Captures.size());
}

INSTANTIATE_TEST_SUITE_P(
    , RecorderFailure,
    ::testing::Values(FailureCase{"missing_folder", "gone/recording.gif", TPublish::NextFreeName,
                                  "Cannot create file "},
                      // Only a save asked to replace meets the folder.
                      FailureCase{"path_is_a_folder", "a_folder", TPublish::Replace,
                                  "Cannot rename the finished file to "}),
    [](const auto& info) { return std::string(info.param.Name); });

// The recorder hands its spool over at the stop and is ready for the next recording at once.
TEST_F(RecorderTest, ASpoolTakenForTheWriterLeavesTheRecorderReadyForTheNext) {
  const auto captures = ScreenScenarios()[2].Captures;
  recorder_.AddCapturedFrame(captures[0]);
  recorder_.AddCapturedFrame(captures[1]);
  std::optional<TSpoolFile> spool = recorder_.TakeSpool();
  ASSERT_TRUE(spool);
  EXPECT_EQ(recorder_.FrameTotal(), 0);
  EXPECT_FALSE(recorder_.TakeSpool()) << "nothing captured since";
  recorder_.AddCapturedFrame(captures[4]);
  EXPECT_EQ(recorder_.FrameTotal(), 1);
  EXPECT_EQ(log_.CountTexts.back(), "Count - 1");
  EXPECT_EQ(FindSpools(spoolFolder_.Path().string()).size(), 2u);
  EXPECT_EQ(WriteRecording(*spool, recorder_.Options, Output()).Outcome, TRecordingOutcome::Saved);
  EXPECT_EQ(ReadWithGiflib(Output()).Frames.size(), 2u);
  EXPECT_EQ(FindSpools(spoolFolder_.Path().string()).size(), 1u);
}

}  // namespace
}  // namespace quillon::testing
