// Recordings in every colour-reduction mode, read back by giflib: Windows256 writes its pinned
// file, the other modes show the frames reduced by their rule, still pixels keep their
// index and pictures of few colours come back exactly.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "gif/color_reduction.h"
#include "gif/frame_list.h"
#include "gif/gif_exception.h"
#include "gif/median_cut.h"
#include "gif/recording_save.h"
#include "gif/reduced_frame_source.h"
#include "recording/recorder.h"
#include "recording/spool_format.h"
#include "shared/halftone_palette.h"
#include "support/giflib_frames.h"
#include "support/screen_recording.h"
#include "support/screen_scenarios.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

constexpr TOptimizationFlags kAll = ooCrop | ooMerge | ooCleanup | ooColorMap;
constexpr int kDelay = 15;

std::vector<TBitmap> Desktop(int width, int height, int frames) {
  std::vector<TBitmap> captures;
  for (int i = 0; i < frames; ++i) captures.push_back(ScreenRecordingFrame(width, height, i));
  return captures;
}

// Full-colour frames as the recorder's store gives them back.
TFrameList FullColor(const std::vector<TBitmap>& captures) {
  TFrameList frames(captures[0].Width(), captures[0].Height(), 4);
  for (const TBitmap& capture : captures) {
    std::vector<uint8_t> pixels(size_t(capture.Width()) * size_t(capture.Height()) * 4);
    for (int y = 0; y < capture.Height(); ++y)
      std::copy_n(capture.Row(y), 4 * capture.Width(),
                  pixels.data() + size_t(y) * 4 * capture.Width());
    frames.Add(std::move(pixels), kDelay);
  }
  return frames;
}

uint32_t Packed(TRgb c) {
  return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B;
}

// The screen giflib should show for a capture whose every pixel takes `reduce` of its colour.
template <class Reduce>
std::vector<uint32_t> Expected(const TBitmap& capture, Reduce reduce) {
  std::vector<uint32_t> screen;
  for (int y = 0; y < capture.Height(); ++y)
    for (int x = 0; x < capture.Width(); ++x) screen.push_back(Packed(reduce(capture, x, y)));
  return screen;
}

std::vector<TRgb> Colors(std::span<const TRgb> palette) {
  return {palette.begin(), palette.end()};
}

class ReducedSaveTest : public ::testing::Test {
 protected:
  std::string Save(TFrameSource& frames, const std::string& name = "out.gif") {
    const std::string path = (folder_ / name).string();
    SaveRecording(frames, {.Flags = kAll, .Threads = 0, .Progress = {}}, path);
    return path;
  }
  // The captures recorded with "ColorReduction" `mode`.
  std::string Record(const std::vector<TBitmap>& captures, int mode,
                     const std::string& name = "recorded.gif") {
    const std::string path = (folder_ / name).string();
    TRecorder recorder;
    recorder.Options = {10 * kDelay, kAll, path, TReductionMode(mode)};
    recorder.SpoolFolder = folder_.Path().string();
    recorder.DropFramesWhenBehind = false;  // a busy machine must not change the file
    for (const TBitmap& capture : captures) recorder.AddCapturedFrame(capture);
    const TRecordingResult result = recorder.Finish();
    EXPECT_EQ(result.Outcome, TRecordingOutcome::Saved);
    // A recording never replaces a file: a second one under the same name takes the next free one.
    return result.Path;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }
  // giflib shows the expected screens, each for its time.
  static void ExpectScreens(const std::string& path,
                            const std::vector<std::vector<uint32_t>>& expected) {
    const GiflibAnimation gif = ReadWithGiflib(path);
    const Timeline want = JoinTimeline(expected, std::vector<int>(expected.size(), kDelay));
    if (gif.Frames.size() == 1)
      EXPECT_TRUE(want.size() == 1 && gif.Frames[0] == want[0].first);
    else
      EXPECT_TRUE(JoinTimeline(gif.Frames, gif.Delays) == want);
  }

  TestFolder folder_{"quillon_reduced"};
};

// Mode 2 writes, byte for byte, the file pinned here (its length and checksum taken from a
// build): its bytes change only where a change makes the file smaller (24389 bytes when the modes
// came, 24322 since a short unchanged run next to a changed pixel of its colour stays opaque, 24010
// since a frame's codes start as narrow as its largest index allows). The recorder's tests check
// that it shows each capture in the halftone palette.
TEST_F(ReducedSaveTest, WindowsHalftoneWritesThePinnedFile) {
  const std::string bytes = Bytes(Record(Desktop(320, 240, 12), 2));
  EXPECT_EQ(bytes.size(), 24010u);
  EXPECT_EQ(Crc32({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}), 0x85ba729fu);
}

// The palettes with a rule of their own map every pixel as the mode's bitmap reduction does;
// the others take the nearest entry of their palette.
TEST_F(ReducedSaveTest, FixedPaletteModesShowTheirReduction) {
  const std::vector<TBitmap> captures = Desktop(160, 120, 8);
  for (const TReductionMode mode : {TReductionMode::Windows20, TReductionMode::WindowsGray}) {
    SCOPED_TRACE(int(mode));
    const std::vector<TRgb> palette = ReductionPalette(mode, {}, 8);
    std::vector<std::vector<uint32_t>> expected;
    for (const TBitmap& capture : captures)
      expected.push_back(Expected(capture, [&](const TBitmap& b, int x, int y) {
        return palette[size_t(NearestEntry(palette, b.PixelColor(x, y)))];
      }));
    ExpectScreens(Record(captures, int(mode)), expected);
  }
  for (const TReductionMode mode :
       {TReductionMode::Monochrome, TReductionMode::GrayScale, TReductionMode::Netscape}) {
    SCOPED_TRACE(int(mode));
    std::vector<std::vector<uint32_t>> expected;
    for (const TBitmap& capture : captures) {
      const TBitmap reduced = ReduceToPalette(capture, mode, TDitherMode::Nearest, 8);
      expected.push_back(
          Expected(reduced, [](const TBitmap& b, int x, int y) { return b.PixelColor(x, y); }));
    }
    ExpectScreens(Record(captures, int(mode)), expected);
  }
}

// The built palettes: every pixel shows its nearest entry; QuantizeWindows holds the system
// colours; the recorder writes what the save writes from the same frames.
TEST_F(ReducedSaveTest, BuiltPaletteModesShowTheNearestEntry) {
  const std::vector<TBitmap> captures = Desktop(160, 120, 8);
  for (const TReductionMode mode :
       {TReductionMode::None, TReductionMode::Quantize, TReductionMode::QuantizeWindows}) {
    SCOPED_TRACE(int(mode));
    TFrameList frames = FullColor(captures);
    TReducedFrameSource reduced(frames, mode);
    const std::vector<TRgb> palette = Colors(reduced.Palette());
    ASSERT_LE(palette.size(), 256u);
    if (mode == TReductionMode::QuantizeWindows) {
      for (const TRgb& system : SystemColors())
        EXPECT_NE(std::find(palette.begin(), palette.end(), system), palette.end());
    }
    std::vector<std::vector<uint32_t>> expected;
    for (const TBitmap& capture : captures)
      expected.push_back(Expected(capture, [&](const TBitmap& b, int x, int y) {
        return palette[size_t(NearestEntry(palette, b.PixelColor(x, y)))];
      }));
    const std::string saved = Save(reduced);
    ExpectScreens(saved, expected);
    EXPECT_TRUE(Bytes(Record(captures, int(mode))) == Bytes(saved));
  }
}

// A palette from all frames: colours that show only in later frames, or only briefly, still get
// entries of their own.
TEST_F(ReducedSaveTest, ThePaletteIsBuiltFromEveryFrame) {
  std::vector<TBitmap> captures = Desktop(160, 120, 6);
  // 300 colours in the first frame; one red square in the last frame only.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      captures[0].SetPixelColor(x, y, {uint8_t(x), uint8_t(y), uint8_t((x * y) % 256)});
  for (int y = 50; y < 60; ++y)
    for (int x = 50; x < 60; ++x) captures[5].SetPixelColor(x, y, {201, 13, 77});
  TFrameList frames = FullColor(captures);
  const TReducedFrameSource reduced(frames, TReductionMode::QuantizeWindows);
  const std::vector<TRgb> palette = Colors(reduced.Palette());
  EXPECT_NE(std::find(palette.begin(), palette.end(), TRgb{201, 13, 77}), palette.end());
}

// A still screen with a moving cursor: every pixel the cursor never touched keeps its index in
// every frame, with each mode.
TEST_F(ReducedSaveTest, StillPixelsKeepTheirIndex) {
  const TBitmap screen = ScreenRecordingFrame(160, 120, 0);
  std::vector<TBitmap> captures;
  std::vector<bool> touched(160 * 120, false);
  for (int i = 0; i < 8; ++i) {
    TBitmap capture = screen;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x <= y / 2; ++x) {
        const int cx = 10 + 15 * i + x, cy = 20 + 9 * i + y;
        capture.SetPixelColor(cx, cy, x == y / 2 ? TRgb{0, 0, 0} : TRgb{255, 255, 255});
        touched[size_t(cy) * 160 + size_t(cx)] = true;
      }
    captures.push_back(capture);
  }
  for (int mode = 0; mode <= 8; ++mode) {
    if (mode == 2) continue;
    SCOPED_TRACE(mode);
    TFrameList frames = FullColor(captures);
    TReducedFrameSource reduced(frames, TReductionMode(mode));
    std::vector<uint8_t> first, pixels;
    uint16_t delay = 0;
    ASSERT_TRUE(reduced.Next(first, delay));
    while (reduced.Next(pixels, delay)) {
      for (size_t i = 0; i < pixels.size(); ++i) {
        if (!touched[i]) {
          ASSERT_EQ(pixels[i], first[i]) << "pixel " << i;
        }
      }
    }
  }
}

// A picture of 236 colours (none a system colour) comes back exactly with None, Quantize and
// QuantizeWindows; 256 colours exactly with None and Quantize.
TEST_F(ReducedSaveTest, FewColorsComeBackExactly) {
  std::mt19937 random(7);
  std::set<uint32_t> system;
  for (const TRgb& c : SystemColors()) system.insert(Packed(c));
  std::vector<TRgb> colors;
  for (std::set<uint32_t> seen; colors.size() < 256;) {
    const TRgb c{uint8_t(random()), uint8_t(random()), uint8_t(random())};
    if (!system.count(Packed(c)) && seen.insert(Packed(c)).second) colors.push_back(c);
  }
  for (const size_t count : {size_t(236), size_t(256)}) {
    std::vector<TBitmap> captures;
    for (int frame = 0; frame < 3; ++frame) {
      TBitmap picture(64, 48, TPixelFormat::Pf32);
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
          picture.SetPixelColor(x, y, colors[size_t(x / 4 + 16 * (y / 4) + frame) % count]);
      captures.push_back(picture);
    }
    std::vector<std::vector<uint32_t>> expected;
    for (const TBitmap& capture : captures)
      expected.push_back(
          Expected(capture, [](const TBitmap& b, int x, int y) { return b.PixelColor(x, y); }));
    for (const int mode : {0, 7, 8}) {
      if (count > 236 && mode == 8) continue;
      SCOPED_TRACE(std::to_string(count) + " colours, mode " + std::to_string(mode));
      const std::string recorded = Record(captures, mode);
      ExpectScreens(recorded, expected);
      EXPECT_EQ(ReadWithGiflib(recorded).LocalTables, 0);
    }
  }
}

// None: frames of at most 256 colours each, 600 in all, come back exactly, through tables of
// their own where the recording's palette cannot hold them; a frame of more colours between
// them shows the recording's palette.
TEST_F(ReducedSaveTest, NoneGivesFramesOfFewColorsTablesOfTheirOwn) {
  std::mt19937 random(11);
  std::vector<TBitmap> captures;
  for (int set = 0; set < 3; ++set) {
    std::vector<TRgb> colors(200);
    for (TRgb& c : colors) c = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
    TBitmap picture(80, 50, TPixelFormat::Pf32);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 80; ++x)
        picture.SetPixelColor(x, y, colors[size_t(x / 4 + 20 * (y / 5))]);
    captures.push_back(picture);
  }
  captures.push_back(captures[0]);
  captures.insert(captures.begin() + 2, ScreenRecordingFrame(80, 50, 3));
  TFrameList frames = FullColor(captures);
  TReducedFrameSource reduced(frames, TReductionMode::None);
  const std::vector<TRgb> palette = Colors(reduced.Palette());
  std::vector<std::vector<uint32_t>> expected;
  for (size_t k = 0; k < captures.size(); ++k)
    expected.push_back(Expected(captures[k], [&](const TBitmap& b, int x, int y) {
      return k == 2 ? palette[size_t(NearestEntry(palette, b.PixelColor(x, y)))]
                    : b.PixelColor(x, y);
    }));
  const std::string saved = Save(reduced);
  ExpectScreens(saved, expected);
  EXPECT_GE(ReadWithGiflib(saved).LocalTables, 2);
  EXPECT_TRUE(Bytes(Record(captures, 0)) == Bytes(saved));
}

// The palette's pass moves the bar too: it rises in steps of 5 to 100 and never goes back.
TEST_F(ReducedSaveTest, ProgressCoversThePalettePass) {
  TRecorder recorder;
  recorder.Options = {10 * kDelay, kAll, (folder_ / "out.gif").string(),
                      TReductionMode::QuantizeWindows};
  recorder.SpoolFolder = folder_.Path().string();
  recorder.DropFramesWhenBehind = false;
  std::vector<int> seen;
  recorder.OnProgress = [&](int percent) { seen.push_back(percent); };
  for (const TBitmap& capture : Desktop(160, 120, 30)) recorder.AddCapturedFrame(capture);
  ASSERT_EQ(recorder.Finish().Outcome, TRecordingOutcome::Saved);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
  EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](int p) { return p > 0 && p <= 30; }), 0);
}

TEST_F(ReducedSaveTest, AHalftoneSourceCannotBeReduced) {
  TFrameList indices(4, 4);
  EXPECT_THROW(TReducedFrameSource(indices, TReductionMode::Quantize), GIFException);
}

}  // namespace
}  // namespace quillon::testing
