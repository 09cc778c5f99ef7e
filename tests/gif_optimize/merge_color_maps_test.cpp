// Folding all colour tables into one global table.

#include <gtest/gtest.h>

#include <algorithm>

#include "gif/gif_optimizer.h"
#include "gif_optimize/document_fixture.h"

namespace quillon::testing {
namespace {

// Only the red channel varies, so two Red colours differ by their v alone.
TGIFColor Red(int v) {
  return MakeGIFColor(uint8_t(v), 0, 0);
}

// The colour every pixel of every frame shows, read through its effective table; -1 for a
// transparent pixel.
std::vector<std::vector<int64_t>> ShownColors(const TGIFImage& document) {
  // int64_t holds every colour value and -1 for a transparent pixel, so transparency is compared
  // too.
  std::vector<std::vector<int64_t>> shown;
  for (const TGIFSubImage* frame : document.Frames) {
    const TGIFColorMap& table = frame->EffectiveColorMap();
    std::vector<int64_t> colors;
    for (uint8_t pixel : frame->Pixels)
      colors.push_back(frame->HasTransparency &&
                               pixel == frame->ControlExtension->TransparentIndex()
                           ? -1
                           : int64_t(table.ColorAt(pixel)));
    shown.push_back(colors);
  }
  return shown;
}

TEST(MergeColorMaps, FoldsLocalTablesIntoOneGlobalTableOrderedByUse) {
  TGIFImage document;
  const TGIFColor a = Grey(1), b = Grey(2), c = Grey(3), unused = Grey(4);
  AddFrame(document, {.Width = 4, .Height = 1, .Pixels = {0, 1, 1, 1}, .Local = {a, b, unused}});
  // The same colours in another order, one of them twice in the table.
  AddFrame(document, {.Width = 4, .Height = 1, .Pixels = {0, 0, 2, 3}, .Local = {a, c, b, a}});
  // This is captured before the merge, so the final check proves every pixel still shows the same
  // colour through the new table.
  const auto before = ShownColors(document);

  MergeColorMaps(document);

  // Uses: a 1 + 2 + 1 = 4, b 3 + 1 = 4, c 0; the tie of a and b ends as the sort leaves it.
  const TGIFColorMap& global = document.Header.GlobalTable;
  // Only a and b survive: c is listed but never shown, unused is never shown, and the duplicate a
  // collapses into one entry.
  EXPECT_EQ(global.Count(), 2);
  EXPECT_TRUE(global.Sorted());
  const std::vector<TGIFColor> colors = TableColors(global);
  EXPECT_EQ(std::count(colors.begin(), colors.end(), unused), 0);
  // Every local table is emptied, so all frames now read through the global table.
  for (const TGIFSubImage* frame : document.Frames) EXPECT_EQ(frame->LocalTable.Count(), 0);
  EXPECT_EQ(ShownColors(document), before);
}

struct LimitCase {
  const char* Name;
  bool WithTransparentFrame;
  int ExpectedCount;
};

class MergeColorMapsLimit : public ::testing::TestWithParam<LimitCase> {};

// 256 reds, red 255 used least. With transparency in use only 255 of them fit beside the
// shared black transparent entry, and red 255 takes the kept colour of nearest sum, red 254.
TEST_P(MergeColorMapsLimit, KeepsTheMostUsedColorsAndMapsTheRestToTheNearestSum) {
  const LimitCase& c = GetParam();
  TGIFImage document;
  // The frame is 256 wide and 2 high: each row can use every one of the 256 local entries once.
  FrameSpec reds{.Width = 256, .Height = 2, .Delay = 10};
  for (int i = 0; i < 256; ++i) reds.Local.push_back(Red(i));
  // Row 0 uses each index once. Row 1 does too, except its last pixel, which is written as 0. So
  // red 255 is shown once, red 0 three times and every other red twice.
  for (int i = 0; i < 512; ++i)
    reds.Pixels.push_back(uint8_t(i % 256 == 255 && i >= 256 ? 0 : i % 256));
  TGIFSubImage& first = AddFrame(document, reds);
  // Red(9) appears only at the transparent index, so the only colour this frame shows is Red(5).
  if (c.WithTransparentFrame)
    AddFrame(document, {.Width = 2,
                        .Height = 1,
                        .Pixels = {0, 1},
                        .Local = {Red(5), Red(9)},
                        .Delay = 10,
                        .Transparent = 1});

  MergeColorMaps(document);

  const TGIFColorMap& global = document.Header.GlobalTable;
  // Both cases end with 256 entries: 256 reds, or 255 reds plus the black transparent entry.
  ASSERT_EQ(global.Count(), c.ExpectedCount);
  // Pixel 255 of row 0 is the only pixel that showed red 255.
  const int red255 = first.Pixels[255];
  if (c.WithTransparentFrame) {
    EXPECT_EQ(global.ColorAt(255), MakeGIFColor(0, 0, 0));
    EXPECT_EQ(global.ColorAt(red255), Red(254));
    const TGIFSubImage& second = *document.Frames[1];
    EXPECT_EQ(second.ControlExtension->TransparentIndex(), 255);
    // The transparent pixel is renumbered to the shared entry, and the opaque one finds the kept
    // Red(5).
    EXPECT_EQ(second.Pixels[1], 255);
    EXPECT_EQ(global.ColorAt(second.Pixels[0]), Red(5));
  } else {
    EXPECT_EQ(global.ColorAt(red255), Red(255));
  }
}

INSTANTIATE_TEST_SUITE_P(, MergeColorMapsLimit,
                         ::testing::Values(LimitCase{"opaque", false, 256},
                                           LimitCase{"transparent", true, 256}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MergeColorMaps, ATransparentColorNobodyShowsIsDroppedWithTheTransparency) {
  TGIFImage document;
  TGIFSubImage& frame = AddFrame(document, {.Width = 2,
                                            .Height = 1,
                                            .Pixels = {0, 0},
                                            .Local = {Grey(7), Grey(8)},
                                            .Delay = 3,
                                            .Transparent = 1});
  MergeColorMaps(document);
  // Index 1 is never used by a pixel, so both the transparency flag and Grey(8) disappear.
  EXPECT_FALSE(frame.HasTransparency);
  EXPECT_FALSE(frame.ControlExtension->Transparent());
  EXPECT_EQ(TableColors(document.Header.GlobalTable), (std::vector<TGIFColor>{Grey(7)}));
}

TEST(MergeColorMaps, AnIndexBeyondItsTableBecomesZeroWithAWarning) {
  TGIFImage document;
  ProgressLog log;
  log.Attach(document);
  TGIFSubImage& frame = AddFrame(
      document, {.Width = 3, .Height = 1, .Pixels = {1, 7, 1}, .Local = {Grey(1), Grey(2)}});
  MergeColorMaps(document);
  EXPECT_EQ(log.Warnings, std::vector<std::string>{"Color not in color table"});
  // Index 7 lies beyond a two-entry table and is first set to local 0, Grey(1). Grey(2) is then
  // shown twice and Grey(1) once, so Grey(2) comes first in the global table.
  EXPECT_EQ(TableColors(document.Header.GlobalTable), (std::vector<TGIFColor>{Grey(2), Grey(1)}));
  // The middle pixel, once out of range, now shows Grey(1) at global index 1.
  EXPECT_EQ(frame.Pixels, (std::vector<uint8_t>{0, 1, 0}));
}

TEST(MergeColorMaps, FramesOfTheGlobalTableAndOfLocalTablesMeetInOneTable) {
  TGIFImage document;
  SetGlobalTable(document, {Grey(50), Grey(60)});
  AddFrame(document, {.Width = 2, .Height = 1, .Pixels = {1, 1}});
  AddFrame(document, {});  // empty frames count for nothing
  AddFrame(document, {.Width = 2,
                      .Height = 2,
                      .Pixels = {0, 0, 0, 1},
                      .Local = {Grey(70), Grey(60)},
                      .Delay = 0,
                      .Transparent = 1});
  const auto before = ShownColors(document);
  MergeColorMaps(document);
  EXPECT_EQ(TableColors(document.Header.GlobalTable),
            (std::vector<TGIFColor>{Grey(70), Grey(60), MakeGIFColor(0, 0, 0)}));
  EXPECT_EQ(ShownColors(document), before);
}

}  // namespace
}  // namespace quillon::testing
