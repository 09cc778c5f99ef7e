// Still ends cut from every save when the settings file's editing section asks for it.

#include <gtest/gtest.h>

#include <fstream>

#include "edit/editing_settings.h"
#include "recording/recorder.h"
#include "support/giflib_frames.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

// Only CutStillEnds=1 in the Editing section turns the cut on. Section and key match in any case,
// and CRLF line ends, spaces around = and a trailing ; comment are accepted. The values 0 and yes,
// the key in another section, an unclosed section line, an empty file and a missing file all leave
// it off.
TEST(EditingSettings, OnlyTheEditingSectionsOneTurnsTheCutOn) {
  const TestFolder folder("quillon_editing_settings");
  const std::vector<std::pair<std::string, bool>> files = {
      {"", false},
      {"[Editing]\nCutStillEnds=1\n", true},
      {"[editing]\r\ncutstillends = 1 ; on\r\n", true},
      {"[Editing]\nCutStillEnds=0\n", false},
      {"[Editing]\nCutStillEnds=yes\n", false},
      {"[Controls]\nCutStillEnds=1\n", false},
      {"[Editing\nCutStillEnds=1\n\x01\xff", false},
  };
  for (const auto& [text, on] : files) {
    SCOPED_TRACE(text);
    // Binary mode writes the \r\n and the odd bytes as they are; each case overwrites the one
    // before.
    std::ofstream(folder / "Setings.ini", std::ios::binary) << text;
    EXPECT_EQ(ReadEditingSettings((folder / "Setings.ini").string()).CutStillEnds, on);
  }
  EXPECT_FALSE(ReadEditingSettings((folder / "missing.ini").string()).CutStillEnds);
}

// Captures of one grey level each: equal levels are the same picture.
std::vector<TBitmap> Captures(const std::vector<uint8_t>& levels) {
  std::vector<TBitmap> captures;
  for (uint8_t level : levels) {
    TBitmap capture(8, 6, TPixelFormat::Pf24);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) capture.SetPixelColor(x, y, {level, level, level});
    captures.push_back(capture);
  }
  return captures;
}

TEST(StillEndsSave, ARecordingIsSavedWithoutItsStillEndsWhenAsked) {
  const TestFolder folder("quillon_still_ends_save");
  // Both colour reductions must give the same saved result, with the cut on and with it off.
  for (const TReductionMode mode : {TReductionMode::Windows256, TReductionMode::Quantize}) {
    for (const bool cut : {false, true}) {
      SCOPED_TRACE(std::to_string(int(mode)) + (cut ? " cut" : " kept"));
      TRecorder recorder;
      recorder.SpoolFolder = folder.Path().string();
      recorder.DropFramesWhenBehind = false;
      recorder.Options.Flags = ooCrop | ooMerge | ooCleanup | ooColorMap;
      recorder.Options.Reduction = mode;
      recorder.Options.CutStillEnds = cut;
      recorder.Options.OutputPath = (folder / "take.gif").string();
      recorder.Options.Publish = TPublish::Replace;
      // Seven captures of 10 hundredths each: three black, one each at 80 and 160, and two white.
      // Equal neighbours are joined, so 30, 10, 10, 20 when kept; when cut, each still end shrinks
      // to one capture's 10.
      for (const TBitmap& capture : Captures({0, 0, 0, 80, 160, 255, 255})) {
        recorder.AddCapturedFrame(capture, 10);
      }
      ASSERT_EQ(recorder.Finish().Outcome, TRecordingOutcome::Saved);
      const GiflibAnimation saved = ReadWithGiflib(recorder.Options.OutputPath);
      // Black, two greys, white; the ends shorter when cut.
      ASSERT_EQ(saved.Frames.size(), 4u);
      // The black and white ends are checked by their first pixel.
      EXPECT_EQ(saved.Frames[0][0], 0u);
      EXPECT_EQ(saved.Frames[3][0], 0xFFFFFFu);
      EXPECT_EQ(saved.Delays,
                cut ? (std::vector<int>{10, 10, 10, 10}) : (std::vector<int>{30, 10, 10, 20}));
    }
  }
}

}  // namespace
}  // namespace quillon::testing
