// The document a recording builds, and its hand-over.

#include <gtest/gtest.h>

#include "gif/gif_image.h"
#include "recording/gif_assembler.h"
#include "shared/halftone_palette.h"

namespace quillon::testing {
namespace {

// A 3 by 2 bitmap created at 24 bits and then switched to 8 bits per pixel, the form each frame is
// handed to AppendFrame in.
TBitmap Staging() {
  TBitmap bitmap(3, 2, TPixelFormat::Pf24);
  bitmap.SetPixelFormat(TPixelFormat::Pf8);
  return bitmap;
}

class AssemblerDelay : public ::testing::TestWithParam<std::pair<int32_t, int>> {};

TEST_P(AssemblerDelay, TakesTheTimerInHundredthsModulo65536) {
  TGifAssembler assembler;
  assembler.BeginDocument();
  assembler.AppendFrame(Staging(), CaptureDelayCs(GetParam().first));
  const auto document = assembler.TakeDocument();
  EXPECT_EQ(document->Frames[0]->ControlExtension->Delay(), GetParam().second);
}

// The expected delays follow the timer taken modulo 65536, then divided by ten and rounded down:
// 155 gives 15, 65545 wraps to 9 and gives 0, and both 655350 and -10 wrap to 65526 and give 6552.
INSTANTIATE_TEST_SUITE_P(, AssemblerDelay,
                         ::testing::Values(std::pair{150, 15}, std::pair{155, 15}, std::pair{5, 0},
                                           std::pair{65545, 0}, std::pair{655350, 6552},
                                           std::pair{-10, 6552}));

TEST(GifAssembler, HandsOverTheDocumentAsACopyWouldLeaveIt) {
  TGifAssembler assembler;
  assembler.BeginDocument();
  // AppendFrame returns the index of the frame it has just added, counting from 0.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(assembler.AppendFrame(Staging(), 15), i);
  auto document = assembler.TakeDocument();
  // TakeDocument empties the assembler, so a second call yields null rather than the same document
  // again.
  EXPECT_FALSE(assembler.HasDocument());
  EXPECT_EQ(assembler.TakeDocument(), nullptr);

  ASSERT_EQ(document->Frames.Count(), 3);
  EXPECT_EQ(document->ColorReduction, TReductionMode::QuantizeWindows);
  EXPECT_EQ(document->DitherMode, TDitherMode::FloydSteinberg);
  EXPECT_EQ(document->ReductionBits, 8);
  EXPECT_EQ(document->EncoderKind, LzwEncoding);
  EXPECT_FALSE(document->ProgressHandler);
  EXPECT_EQ(document->Width(), 3);
  EXPECT_EQ(document->Height(), 2);
  // Frame 0: loop block, then control block; the others only their control block.
  const TGIFSubImage& first = *document->Frames[0];
  ASSERT_EQ(first.ExtList.Count(), 2);
  // A loop count of 0 in the NETSCAPE block makes the animation repeat forever.
  EXPECT_EQ(dynamic_cast<TGIFAppExtNSLoop&>(*first.ExtList[0]).LoopCount, 0);
  EXPECT_EQ(first.ExtList[1], first.ControlExtension);
  for (int i = 1; i < 3; ++i) {
    ASSERT_EQ(document->Frames[i]->ExtList.Count(), 1);
    EXPECT_EQ(document->Frames[i]->ExtList[0], document->Frames[i]->ControlExtension);
    EXPECT_FALSE(document->Frames[i]->HasTransparency);
  }
  // The local table has all 256 entries, and entry 255 is white.
  EXPECT_EQ(first.LocalTable.Count(), 256);
  EXPECT_EQ(first.LocalTable.ColorAt(255), MakeGIFColor(255, 255, 255));
}

}  // namespace
}  // namespace quillon::testing
