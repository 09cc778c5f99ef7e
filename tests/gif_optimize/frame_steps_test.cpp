// Merging a frame with the one under it, and cropping transparent borders.

#include <gtest/gtest.h>

#include "gif/gif_optimizer.h"
#include "gif_optimize/document_fixture.h"

namespace quillon::testing {
namespace {

// These are global indices 0, 1 and 2, so a frame without a local table can use pixels 0 to 2
// directly.
const std::vector<TGIFColor> kGreys = {Grey(0x10), Grey(0x20), Grey(0x30)};

TEST(MergeWithPrevious, PixelsThatShowTheSameColorBecomeTransparent) {
  TGIFImage document;
  SetGlobalTable(document, kGreys);
  TGIFSubImage& under =
      AddFrame(document, {.Width = 3, .Height = 2, .Pixels = {0, 1, 2, 2, 1, 0}, .Delay = 5});
  // Same colours by value through a local table of another order.
  TGIFSubImage& frame = AddFrame(document, {.Left = 1,
                                            .Width = 2,
                                            .Height = 2,
                                            .Pixels = {0, 2, 1, 2},
                                            .Local = {Grey(0x20), Grey(0x10), Grey(0x30)},
                                            .Delay = 5});

  MergeWithPrevious(frame, &under);

  // (1,0) 0x20 over 0x20 and (2,0) 0x30 over 0x30 go; (1,1) 0x10 over 0x20 and (2,1) 0x30 over
  // 0x10 stay.
  ASSERT_TRUE(frame.HasTransparency);
  const int t = frame.ControlExtension->TransparentIndex();
  // The frame's local table already has three entries, so the new transparent entry lands at index
  // 3 of that table and not in the global table.
  EXPECT_EQ(t, 3);  // black appended to the frame's own table
  EXPECT_EQ(frame.LocalTable.ColorAt(3), MakeGIFColor(0, 0, 0));
  // Kept pixels keep their own local indices: 1 is 0x10 and 2 is 0x30 in the frame's table.
  EXPECT_EQ(frame.Pixels, (std::vector<uint8_t>{uint8_t(t), uint8_t(t), 1, 2}));
}

TEST(MergeWithPrevious, LeavesPixelsOverTransparentOnesAndSharesTheTransparentEntry) {
  TGIFImage document;
  SetGlobalTable(document, {Grey(0x10), Grey(0x20), Grey(0x30), MakeGIFColor(0, 0, 0)});
  TGIFSubImage& under = AddFrame(
      document, {.Width = 3, .Height = 1, .Pixels = {1, 3, 2}, .Delay = 5, .Transparent = 3});
  TGIFSubImage& frame =
      AddFrame(document, {.Width = 3, .Height = 1, .Pixels = {1, 2, 2}, .Delay = 5});
  MergeWithPrevious(frame, &under);
  // The index another frame uses for transparency over the global table is shared.
  EXPECT_EQ(frame.ControlExtension->TransparentIndex(), 3);
  // Pixel 0 (0x20 over 0x20) and pixel 2 (0x30 over 0x30) become 3. Pixel 1 is 0x30 over a
  // transparent pixel, so it keeps index 2, because nothing known lies beneath it.
  EXPECT_EQ(frame.Pixels, (std::vector<uint8_t>{3, 2, 3}));
  // Reusing index 3 means the global table is not grown.
  EXPECT_EQ(document.Header.GlobalTable.Count(), 4);
}

// Each case blocks the merge in one way: a global table with no free slot, a previous frame whose
// disposal names a restore, or a frame placed beside the previous one.
struct UntouchedCase {
  const char* Name;
  int GlobalColors;
  int UnderDisposal;
  int FrameLeft;
};

class MergeWithPreviousUntouched : public ::testing::TestWithParam<UntouchedCase> {};

TEST_P(MergeWithPreviousUntouched, LeavesTheFrameAsItWas) {
  const UntouchedCase& c = GetParam();
  TGIFImage document;
  std::vector<TGIFColor> colors;
  // Colour i,1,2 stays distinct for every i up to 255, so the full case really fills all 256 slots
  // with different colours.
  for (int i = 0; i < c.GlobalColors; ++i) colors.push_back(MakeGIFColor(uint8_t(i), 1, 2));
  SetGlobalTable(document, colors);
  TGIFSubImage& under = AddFrame(
      document,
      {.Width = 2, .Height = 1, .Pixels = {1, 2}, .Delay = 5, .Disposal = c.UnderDisposal});
  TGIFSubImage& frame = AddFrame(
      document, {.Left = c.FrameLeft, .Width = 2, .Height = 1, .Pixels = {1, 2}, .Delay = 5});
  MergeWithPrevious(frame, &under);
  EXPECT_FALSE(frame.HasTransparency);
  EXPECT_EQ(frame.Pixels, (std::vector<uint8_t>{1, 2}));
  // The table keeps its size, so no transparent entry was appended.
  EXPECT_EQ(document.Header.GlobalTable.Count(), c.GlobalColors);
}

INSTANTIATE_TEST_SUITE_P(, MergeWithPreviousUntouched,
                         ::testing::Values(UntouchedCase{"full_global_table", 256, 0, 0},
                                           UntouchedCase{"previous_restored_to_background", 3, 2,
                                                         0},
                                           UntouchedCase{"previous_restored_to_previous", 3, 3, 0},
                                           UntouchedCase{"no_overlap", 3, 0, 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AcquireTransparentIndex, AppendsBlackToTheGlobalTableWhenNoFrameSharesOne) {
  TGIFImage document;
  SetGlobalTable(document, kGreys);
  TGIFSubImage& frame = AddFrame(document, {.Width = 1, .Height = 1, .Pixels = {0}});
  // The frame has no local table and no control extension. The global table has three entries, so
  // black goes to index 3.
  EXPECT_EQ(AcquireTransparentIndex(frame), 3);
  EXPECT_EQ(document.Header.GlobalTable.ColorAt(3), MakeGIFColor(0, 0, 0));
}

// Left and Top are offsets of the cropped rectangle from the frame's own origin. Cropped lists the
// kept pixels row by row.
struct CropCase {
  const char* Name;
  int Width, Height;
  std::vector<uint8_t> Pixels;  // 9 is transparent
  int Left, Top, CroppedWidth, CroppedHeight;
  std::vector<uint8_t> Cropped;
};

class CropTransparentBorderCase : public ::testing::TestWithParam<CropCase> {};

TEST_P(CropTransparentBorderCase, CutsTheTransparentEdges) {
  const CropCase& c = GetParam();
  TGIFImage document;
  // Ten entries make index 9, the transparent one, a valid index.
  std::vector<TGIFColor> colors(10, Grey(1));
  SetGlobalTable(document, colors);
  // A non-zero origin checks that cropping shifts Left and Top by the offset instead of resetting
  // them.
  TGIFSubImage& frame = AddFrame(document, {.Left = 10,
                                            .Top = 20,
                                            .Width = c.Width,
                                            .Height = c.Height,
                                            .Pixels = c.Pixels,
                                            .Delay = 7,
                                            .Transparent = 9});
  CropTransparentBorder(frame);
  EXPECT_EQ(frame.Width(), c.CroppedWidth);
  EXPECT_EQ(frame.Height(), c.CroppedHeight);
  EXPECT_EQ(frame.Pixels, c.Cropped);
  if (c.CroppedWidth > 0) {
    EXPECT_EQ(frame.Left(), 10 + c.Left);
    EXPECT_EQ(frame.Top(), 20 + c.Top);
  } else {
    // A fully transparent frame ends empty and also loses its extensions, including the control
    // block.
    EXPECT_TRUE(frame.IsEmpty());
    EXPECT_EQ(frame.ExtList.Count(), 0);
  }
}

// Trace of inner_block: the 4x3 rows are [9,9,9,9], [9,1,2,9] and [9,9,3,9]. Columns 1 to 2 and
// rows 1 to 2 hold opaque pixels, which gives 2x2 {1,2,9,3}; the 9 inside the box stays. In
// spread_corners, opaque corners at (0,0) and (2,2) keep the whole frame.
INSTANTIATE_TEST_SUITE_P(
    , CropTransparentBorderCase,
    ::testing::Values(
        CropCase{
            "inner_block", 4, 3, {9, 9, 9, 9, 9, 1, 2, 9, 9, 9, 3, 9}, 1, 1, 2, 2, {1, 2, 9, 3}},
        CropCase{"spread_corners",
                 3,
                 3,
                 {1, 9, 9, 9, 9, 9, 9, 9, 2},
                 0,
                 0,
                 3,
                 3,
                 {1, 9, 9, 9, 9, 9, 9, 9, 2}},
        CropCase{"one_pixel", 3, 2, {9, 9, 9, 9, 9, 4}, 2, 1, 1, 1, {4}},
        CropCase{"all_transparent", 2, 2, {9, 9, 9, 9}, 0, 0, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quillon::testing
