// The save of a recording, read back by giflib: every optimisation shows exactly the recorded
// frames for exactly their time.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "gif/frame_list.h"
#include "gif/recording_save.h"
#include "recording/recorder.h"
#include "shared/halftone_palette.h"
#include "shared/shared_values.h"
#include "support/gif_error.h"
#include "support/giflib_frames.h"
#include "support/giflib_reader.h"
#include "support/screen_recording.h"
#include "support/screen_scenarios.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// A source that loses its last frame after the first reading.
class TShrinkingFrames : public TFrameList {
 public:
  using TFrameList::TFrameList;
  void Rewind() override {
    TFrameList::Rewind();
    ++rewinds_;
  }
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override {
    return (rewinds_ < 2 || ++read_ < FrameCount()) && TFrameList::Next(pixels, delayCs);
  }

 private:
  int rewinds_ = 0;
  size_t read_ = 0;
};

std::vector<uint32_t> Screen(const std::vector<uint8_t>& indices) {
  std::vector<uint32_t> screen;
  for (uint8_t index : indices) {
    const TRgb c = HalftonePalette()[index];
    screen.push_back(uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B);
  }
  return screen;
}

// A recording as its frames, in halftone indices, and their delays.
struct TRecording {
  std::string Name;
  std::vector<std::vector<uint8_t>> Frames;
  std::vector<int> Delays;
  int Width = 0, Height = 0;

  TFrameList Source() const {
    TFrameList source(Width, Height);
    for (size_t i = 0; i < Frames.size(); ++i) source.Add(Frames[i], uint16_t(Delays[i]));
    return source;
  }
};

TRecording FromCaptures(const std::string& name, const std::vector<TBitmap>& captures) {
  TRecording recording{name, {}, {}, captures[0].Width(), captures[0].Height()};
  for (const TBitmap& capture : captures) {
    recording.Frames.push_back(HalftoneIndices(capture));
    recording.Delays.push_back(15);
  }
  return recording;
}

std::vector<TBitmap> Desktop(int width, int height, int frames) {
  std::vector<TBitmap> captures;
  for (int i = 0; i < frames; ++i) captures.push_back(ScreenRecordingFrame(width, height, i));
  return captures;
}

// The scenarios of the recorder tests, and a longer desktop recording: text that scrolls, a
// dialog that moves, a photo, a cursor.
std::vector<TRecording> Recordings() {
  std::vector<TRecording> recordings;
  for (const ScreenScenario& scenario : ScreenScenarios())
    recordings.push_back(FromCaptures(scenario.Name, scenario.Captures));
  recordings.push_back(FromCaptures("desktop", Desktop(320, 240, 16)));
  // Indices the capture never gives: white as entry 225 and as entry 255, black as 0 and 10.
  // Frames that differ only in which of two equal colours they use show the same screen.
  TRecording twins{"equal_colours", {}, {}, 16, 8};
  for (const uint8_t white : {225, 255, 255, 225}) {
    std::vector<uint8_t> pixels(16 * 8, white);
    for (size_t i = 0; i < pixels.size(); i += 3) pixels[i] = i % 2 ? 0 : 10;
    twins.Frames.push_back(pixels);
    twins.Delays.push_back(10);
  }
  recordings.push_back(twins);
  return recordings;
}

class SaveTest : public ::testing::Test {
 protected:
  std::string Save(TFrameSource& frames, TOptimizationFlags flags, int threads = 0,
                   const std::string& name = "out.gif") {
    const std::string path = (folder_ / name).string();
    SaveRecording(frames, {.Flags = flags, .Threads = threads, .Progress = {}}, path);
    return path;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  TestFolder folder_{"quillon_save"};
};

constexpr TOptimizationFlags kAll = ooCrop | ooMerge | ooCleanup | ooColorMap;

// Each combination of steps: giflib composes the file into the recorded screens, each shown for
// as long as it was recorded (repeats may be joined), and the file loops for ever.
TEST_F(SaveTest, EveryOptimisationShowsTheRecordedFramesForTheirTime) {
  for (const TRecording& recording : Recordings())
    for (const TOptimizationFlags flags :
         {TOptimizationFlags(0), TOptimizationFlags(ooCrop), TOptimizationFlags(ooMerge),
          TOptimizationFlags(ooCrop | ooMerge), kAll}) {
      SCOPED_TRACE(recording.Name + " flags " + std::to_string(flags));
      TFrameList frames = recording.Source();
      const GiflibAnimation gif = ReadWithGiflib(Save(frames, flags));
      std::vector<std::vector<uint32_t>> screens;
      for (const auto& pixels : recording.Frames) screens.push_back(Screen(pixels));
      const Timeline want = JoinTimeline(screens, recording.Delays);
      if (gif.Frames.size() == 1) {
        ASSERT_EQ(want.size(), 1u);
        EXPECT_TRUE(gif.Frames[0] == want[0].first);
        continue;
      }
      EXPECT_TRUE(JoinTimeline(gif.Frames, gif.Delays) == want);
      EXPECT_TRUE(gif.LoopsForever);
      EXPECT_EQ(gif.LoopBlocks, 1);
      EXPECT_EQ(gif.LocalTables, 0);
    }
}

// Each frame's minimum code size, read from the file's blocks.
std::vector<int> MinCodeSizes(const std::string& file) {
  const auto byte = [&](size_t at) { return uint8_t(file.at(at)); };
  const auto tableBytes = [](uint8_t flags) { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0u; };
  const auto skipSubBlocks = [&](size_t at) {
    while (byte(at) != 0) at += size_t(byte(at)) + 1;
    return at + 1;
  };
  std::vector<int> sizes;
  for (size_t at = 13 + tableBytes(byte(10)); byte(at) != 0x3B;) {
    if (byte(at) == 0x21) {
      at = skipSubBlocks(at + 2);
    } else {
      at += 10 + tableBytes(byte(at + 9));
      sizes.push_back(byte(at));
      at = skipSubBlocks(at + 1);
    }
  }
  return sizes;
}

// A frame that shows few colours of a large table writes them as its first entries, so that its
// codes start narrow; the screens stay exact.
TEST_F(SaveTest, AFrameOfFewColoursCodesNarrowerThanTheTable) {
  TRecording recording{"caret_over_photo", {}, {}, 64, 32};
  std::vector<uint8_t> photo(64 * 32);
  for (size_t i = 0; i < photo.size(); ++i) photo[i] = uint8_t(20 + (i * 7 + i / 64) % 200);
  // Text of two colours typed over it, a word a frame.
  for (int frame = 0; frame < 4; ++frame) {
    for (int y = 4; frame > 0 && y < 12; ++y)
      for (int x = 0; x < 12; ++x) photo[size_t(y * 64 + frame * 14 + x)] = (x + y) % 3 ? 0 : 255;
    recording.Frames.push_back(photo);
    recording.Delays.push_back(10);
  }
  TFrameList frames = recording.Source();
  const std::string path = Save(frames, kAll);
  std::vector<std::vector<uint32_t>> screens;
  for (const auto& pixels : recording.Frames) screens.push_back(Screen(pixels));
  const GiflibAnimation gif = ReadWithGiflib(path);
  EXPECT_TRUE(JoinTimeline(gif.Frames, gif.Delays) == JoinTimeline(screens, recording.Delays));
  EXPECT_EQ(gif.GlobalColors, 256);
  // The later frames write black, white and a transparent entry: 2 bits, the least there is.
  const std::vector<int> sizes = MinCodeSizes(Bytes(path));
  EXPECT_EQ(sizes, (std::vector<int>{8, 2, 2, 2}));
}

// With no step chosen every frame is stored whole on the one table, which holds each colour the
// recording shows once, ordered by use.
TEST_F(SaveTest, WithoutOptimisationEveryFrameIsWholeOnOneTableOrderedByUse) {
  for (const TRecording& recording : Recordings()) {
    SCOPED_TRACE(recording.Name);
    TFrameList frames = recording.Source();
    const std::string file = Bytes(Save(frames, 0));
    TDecodedGif gif;
    ASSERT_TRUE(DecodeWithGiflib({file.begin(), file.end()}, gif));
    ASSERT_EQ(gif.Frames.size(), recording.Frames.size());
    std::vector<int64_t> uses(gif.GlobalTable.size());
    for (const TDecodedFrame& frame : gif.Frames) {
      EXPECT_EQ((std::vector<int>{frame.Left, frame.Top, frame.Width, frame.Height}),
                (std::vector<int>{0, 0, recording.Width, recording.Height}));
      EXPECT_TRUE(frame.LocalTable.empty());
      for (const uint8_t index : frame.Pixels) ++uses.at(index);
    }
    std::set<uint32_t> shown;
    for (const auto& pixels : recording.Frames)
      for (const uint32_t color : Screen(pixels)) shown.insert(color);
    // The table is padded with black up to a power of two: the used entries come first.
    const auto used = size_t(std::count_if(uses.begin(), uses.end(), [](int64_t n) { return n; }));
    EXPECT_EQ(used, shown.size());
    EXPECT_TRUE(std::is_sorted(uses.begin(), uses.end(), std::greater<>()));
  }
}

// A repeated screen lengthens the frame before it while the sum still fits a frame's delay; past
// that it stays a frame of its own, so no time is lost.
TEST_F(SaveTest, RepeatsJoinWhileTheirDelayFits) {
  const struct {
    int First, Repeat;
    std::vector<int> Delays;
  } cases[] = {
      {300, 15, {315, 4}},
      {65000, 1000, {65000, 1000, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.First);
    TFrameList frames(4, 2);
    frames.Add(std::vector<uint8_t>(8, 1), uint16_t(c.First));
    frames.Add(std::vector<uint8_t>(8, 1), uint16_t(c.Repeat));
    frames.Add(std::vector<uint8_t>(8, 2), 4);
    EXPECT_EQ(ReadWithGiflib(Save(frames, kAll)).Delays, c.Delays);
  }
}

// A recording that is one still picture needs neither a loop nor a control block once the blocks
// that change nothing are left out: a plain GIF87a. Without that step the blocks stay.
TEST_F(SaveTest, AStillPictureWithCleanupIsAPlainGif87a) {
  const struct {
    TOptimizationFlags Flags;
    const char* Version;
    int LoopBlocks;
  } cases[] = {{kAll, "87a", 0}, {ooCrop, "89a", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Version);
    TFrameList frames(4, 2);
    for (int i = 0; i < 2; ++i) frames.Add(std::vector<uint8_t>(8, 7), 15);
    const GiflibAnimation gif = ReadWithGiflib(Save(frames, c.Flags));
    EXPECT_EQ(gif.Version, c.Version);
    EXPECT_EQ(gif.LoopBlocks, c.LoopBlocks);
    EXPECT_EQ(gif.Frames.size(), 1u);
  }
}

// The recorder writes what the save writes from the same frames held elsewhere.
TEST_F(SaveTest, TheRecorderWritesWhatTheSaveWritesFromTheSameFrames) {
  const std::string recorded = (folder_ / "recorded.gif").string();
  const std::vector<TBitmap> captures = Desktop(320, 240, 12);
  TRecorder recorder;
  recorder.Options = {150, kAll, recorded};
  recorder.SpoolFolder = folder_.Path().string();  // not the program folder other tests share
  recorder.DropFramesWhenBehind = false;           // ticks here come faster than a screen's
  for (const TBitmap& capture : captures) recorder.AddCapturedFrame(capture);
  ASSERT_EQ(recorder.Finish().Outcome, TRecordingOutcome::Saved);
  TFrameList frames = FromCaptures("desktop", captures).Source();
  EXPECT_TRUE(Bytes(Save(frames, kAll)) == Bytes(recorded));
}

TEST_F(SaveTest, TheFileDoesNotDependOnTheNumberOfThreads) {
  for (const TRecording& recording : {FromCaptures("desktop", Desktop(400, 300, 24)),
                                      FromCaptures("transient", ScreenScenarios()[5].Captures)}) {
    SCOPED_TRACE(recording.Name);
    TFrameList frames = recording.Source();
    const std::string one = Bytes(Save(frames, kAll, 1, "one.gif"));
    for (const int threads : {2, 3, 5}) EXPECT_TRUE(Bytes(Save(frames, kAll, threads)) == one);
  }
}

// Text that scrolls changes nearly every line: making its unchanged pixels transparent would
// only break the runs, so the optimised file must not be larger than the plain one.
TEST_F(SaveTest, ScrollingTextIsNoLargerThanUnoptimised) {
  std::vector<TBitmap> captures;
  for (int i = 0; i < 10; ++i) {
    TBitmap screen = ScreenRecordingFrame(560, 320, 3 * i);
    TBitmap text(240, 160, TPixelFormat::Pf32);
    for (int y = 0; y < 160; ++y) std::copy_n(screen.Row(60 + y) + 4 * 30, 4 * 240, text.Row(y));
    captures.push_back(text);
  }
  TFrameList frames = FromCaptures("text", captures).Source();
  const auto plain = fs::file_size(Save(frames, 0, 0, "plain.gif"));
  const auto optimised = fs::file_size(Save(frames, kAll, 0, "optimised.gif"));
  EXPECT_LE(optimised, plain);
}

// A caret or a tooltip that is gone (or moved off) a tick later is restored away by its own frame's
// disposal: the frame after it stores only its own change (a pixel when there is none), not the
// area the caret or tooltip covered. A frame after a restored one is drawn over an older picture
// and is not restored itself.
TEST_F(SaveTest, WhatShowsForATickIsRestoredNotRedrawn) {
  TFrameList frames = FromCaptures("transient", ScreenScenarios()[5].Captures).Source();
  const GiflibAnimation gif = ReadWithGiflib(Save(frames, kAll));
  // The tooltip's two ticks are one image.
  ASSERT_EQ(gif.Frames.size(), 9u);
  // After the first restored frame every frame says that it stays.
  constexpr int kStays = DISPOSE_DO_NOT, kRestored = DISPOSE_PREVIOUS;
  const std::vector<int> restored{0,      kRestored, kStays,    kRestored, kStays,
                                  kStays, kStays,    kRestored, kStays};
  EXPECT_EQ(gif.Disposals, restored);
  EXPECT_EQ(gif.Areas[2], 1);      // the caret gone: nothing left to store
  EXPECT_EQ(gif.Areas[4], 3 * 3);  // the tooltip gone, the caret back: only the caret
  EXPECT_GT(gif.Areas[5], 1);      // the caret gone after a restored frame: drawn over
  EXPECT_EQ(gif.Areas[8], 3 * 3);  // the caret moved on: only its new place
}

TEST_F(SaveTest, ProgressRisesToOneHundred) {
  TFrameList frames = FromCaptures("cursor", ScreenScenarios()[2].Captures).Source();
  std::vector<int> seen;
  SaveRecording(frames,
                {.Flags = kAll, .Threads = 2, .Progress = [&](int p) { seen.push_back(p); }},
                (folder_ / "out.gif").string());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// A source that is empty, gives a frame of another size or fewer frames the second time fails
// the save, and no file is left. The reason reaches the user with the frame it concerns.
TEST_F(SaveTest, ABrokenSourceFailsWithoutAFile) {
  TFrameList empty(8, 8);
  TFrameList wrongSize(8, 8);
  wrongSize.Add(std::vector<uint8_t>(64, 1), 10);
  wrongSize.Add(std::vector<uint8_t>(63, 1), 10);
  TShrinkingFrames shrinking(8, 8);
  for (int i = 0; i < 3; ++i) shrinking.Add(std::vector<uint8_t>(64, uint8_t(i)), 10);
  const struct {
    TFrameSource* Frames;
    TGifErrorKind Kind;
    int Frame;
    const char* Text;
  } cases[] = {
      {&empty, TGifErrorKind::NoFrames, -1, "There are no frames: nothing was saved"},
      {&wrongSize, TGifErrorKind::InvalidGifData, 1,
       "Invalid GIF data in frame 2: 63 pixels where the recording's size has 64"},
      {&shrinking, TGifErrorKind::InvalidGifData, 2,
       "Invalid GIF data in frame 3: the frames end before the 3 the first reading found"},
  };
  for (const auto& c : cases) {
    const std::string path = (folder_ / "broken.gif").string();
    try {
      SaveRecording(*c.Frames, {.Flags = kAll, .Threads = 0, .Progress = {}}, path);
      ADD_FAILURE() << c.Text << ": no error";
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Error().Kind, c.Kind) << c.Text;
      EXPECT_EQ(e.Error().Frame, c.Frame) << c.Text;
      EXPECT_STREQ(e.what(), c.Text);
    }
    EXPECT_TRUE(fs::is_empty(folder_.Path()));
  }
}

}  // namespace
}  // namespace quillon::testing
