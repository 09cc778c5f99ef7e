// Merging a frame with the one under it, and cropping transparent borders.

#include <gtest/gtest.h>

#include "gif/gif_optimizer.h"
#include "gif_optimize/document_fixture.h"

namespace quillon::testing {
namespace {

const std::vector<TGIFColor> kGreys = {Grey(0x10), Grey(0x20), Grey(0x30)};

TEST(MergeWithPrevious, PixelsThatShowTheSameColourBecomeTransparent) {
  TGIFImage document;
  SetGlobalTable(document, kGreys);
  TGIFSubImage& under =
      AddFrame(document, {.width = 3, .height = 2, .pixels = {0, 1, 2, 2, 1, 0}, .delay = 5});
  // Same colours by value through a local table of another order.
  TGIFSubImage& frame = AddFrame(document, {.left = 1,
                                            .width = 2,
                                            .height = 2,
                                            .pixels = {0, 2, 1, 2},
                                            .local = {Grey(0x20), Grey(0x10), Grey(0x30)},
                                            .delay = 5});

  MergeWithPrevious(frame, &under);

  // (1,0) 0x20 over 0x20 and (2,0) 0x30 over 0x30 go; (1,1) 0x10 over 0x20 and (2,1) 0x30 over
  // 0x10 stay.
  ASSERT_TRUE(frame.HasTransparency);
  const int t = frame.ControlExtension->TransparentIndex();
  EXPECT_EQ(t, 3);  // black appended to the frame's own table
  EXPECT_EQ(frame.LocalTable.ColorAt(3), MakeGIFColor(0, 0, 0));
  EXPECT_EQ(frame.Pixels, (std::vector<uint8_t>{uint8_t(t), uint8_t(t), 1, 2}));
}

TEST(MergeWithPrevious, LeavesPixelsOverTransparentOnesAndSharesTheTransparentEntry) {
  TGIFImage document;
  SetGlobalTable(document, {Grey(0x10), Grey(0x20), Grey(0x30), MakeGIFColor(0, 0, 0)});
  TGIFSubImage& under = AddFrame(
      document, {.width = 3, .height = 1, .pixels = {1, 3, 2}, .delay = 5, .transparent = 3});
  TGIFSubImage& frame =
      AddFrame(document, {.width = 3, .height = 1, .pixels = {1, 2, 2}, .delay = 5});
  MergeWithPrevious(frame, &under);
  // The index another frame uses for transparency over the global table is shared.
  EXPECT_EQ(frame.ControlExtension->TransparentIndex(), 3);
  EXPECT_EQ(frame.Pixels, (std::vector<uint8_t>{3, 2, 3}));
  EXPECT_EQ(document.Header.GlobalTable.Count(), 4);
}

struct UntouchedCase {
  const char* name;
  int globalColors;
  int underDisposal;
  int frameLeft;
};

class MergeWithPreviousUntouched : public ::testing::TestWithParam<UntouchedCase> {};

TEST_P(MergeWithPreviousUntouched, LeavesTheFrameAsItWas) {
  const UntouchedCase& c = GetParam();
  TGIFImage document;
  std::vector<TGIFColor> colors;
  for (int i = 0; i < c.globalColors; ++i) colors.push_back(MakeGIFColor(uint8_t(i), 1, 2));
  SetGlobalTable(document, colors);
  TGIFSubImage& under = AddFrame(
      document,
      {.width = 2, .height = 1, .pixels = {1, 2}, .delay = 5, .disposal = c.underDisposal});
  TGIFSubImage& frame = AddFrame(
      document, {.left = c.frameLeft, .width = 2, .height = 1, .pixels = {1, 2}, .delay = 5});
  MergeWithPrevious(frame, &under);
  EXPECT_FALSE(frame.HasTransparency);
  EXPECT_EQ(frame.Pixels, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(document.Header.GlobalTable.Count(), c.globalColors);
}

INSTANTIATE_TEST_SUITE_P(, MergeWithPreviousUntouched,
                         ::testing::Values(UntouchedCase{"full_global_table", 256, 0, 0},
                                           UntouchedCase{"previous_restored_to_background", 3, 2,
                                                         0},
                                           UntouchedCase{"previous_restored_to_previous", 3, 3, 0},
                                           UntouchedCase{"no_overlap", 3, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AcquireTransparentIndex, AppendsBlackToTheGlobalTableWhenNoFrameSharesOne) {
  TGIFImage document;
  SetGlobalTable(document, kGreys);
  TGIFSubImage& frame = AddFrame(document, {.width = 1, .height = 1, .pixels = {0}});
  EXPECT_EQ(AcquireTransparentIndex(frame), 3);
  EXPECT_EQ(document.Header.GlobalTable.ColorAt(3), MakeGIFColor(0, 0, 0));
}

struct CropCase {
  const char* name;
  int width, height;
  std::vector<uint8_t> pixels;  // 9 is transparent
  int left, top, croppedWidth, croppedHeight;
  std::vector<uint8_t> cropped;
};

class CropTransparentBorderCase : public ::testing::TestWithParam<CropCase> {};

TEST_P(CropTransparentBorderCase, CutsTheTransparentEdges) {
  const CropCase& c = GetParam();
  TGIFImage document;
  std::vector<TGIFColor> colors(10, Grey(1));
  SetGlobalTable(document, colors);
  TGIFSubImage& frame = AddFrame(document, {.left = 10,
                                            .top = 20,
                                            .width = c.width,
                                            .height = c.height,
                                            .pixels = c.pixels,
                                            .delay = 7,
                                            .transparent = 9});
  CropTransparentBorder(frame);
  EXPECT_EQ(frame.Width(), c.croppedWidth);
  EXPECT_EQ(frame.Height(), c.croppedHeight);
  EXPECT_EQ(frame.Pixels, c.cropped);
  if (c.croppedWidth > 0) {
    EXPECT_EQ(frame.Left(), 10 + c.left);
    EXPECT_EQ(frame.Top(), 20 + c.top);
  } else {
    EXPECT_TRUE(frame.IsEmpty());
    EXPECT_EQ(frame.ExtList.Count(), 0);
  }
}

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
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon::testing
