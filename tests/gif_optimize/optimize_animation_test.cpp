// The animation optimiser's steps, their order and their progress.

#include <gtest/gtest.h>

#include <memory>

#include "gif/gif_optimizer.h"
#include "gif_optimize/document_fixture.h"

namespace quillon::testing {
namespace {

// All four optimisation steps.
constexpr TOptimizationFlags kAll = ooCrop | ooMerge | ooCleanup | ooColorMap;

void Optimize(TGIFImage& document, TOptimizationFlags flags) {
  // Only the flags vary between these tests; the other arguments stay fixed.
  OptimizeAnimation(document, flags, TReductionMode::Windows256, TDitherMode::Burkes, 8);
}

void AddLoop(TGIFSubImage& frame) {
  // The extension is built against the frame and appended to that frame's own list.
  frame.ExtList.Append(std::make_unique<TGIFAppExtNSLoop>(frame));
}

TEST(OptimizeAnimation, ReportsEachStepAtItsExactPercentage) {
  TGIFImage document;
  ProgressLog log;
  log.Attach(document);
  // Three frames with nothing in common, each with its own table: nothing is merged or lost.
  for (int i = 0; i < 3; ++i)
    AddFrame(document, {.Width = 2,
                        .Height = 1,
                        .Pixels = {0, 1},
                        .Local = {Grey(10 * i + 1), Grey(10 * i + 2)},
                        .Delay = 10});
  Optimize(document, kAll);
  // total 18 steps: colour maps at 1, 2, 3; merges at 9, 10; cleanup at 16.
  const std::vector<std::pair<int, int>> expected = {{0, 0},  {1, 6},  {1, 11}, {1, 17},
                                                     {1, 50}, {1, 56}, {1, 89}, {2, 100}};
  EXPECT_EQ(log.Reports, expected);
  EXPECT_EQ(document.Frames.Count(), 3);
}

TEST(OptimizeAnimation, DoesNothingToADocumentWithoutFrames) {
  TGIFImage document;
  ProgressLog log;
  log.Attach(document);
  Optimize(document, kAll);
  // With no frames, not even the starting report at 0 is made.
  EXPECT_TRUE(log.Reports.empty());
}

struct CarriedDelayCase {
  const char* Name;
  int FirstDelay, SecondDelay, ExpectedDelay;
};

class OptimizeAnimationCarry : public ::testing::TestWithParam<CarriedDelayCase> {};

// A repeated screen is merged away entirely, cropped to nothing and deleted; the time it was
// shown goes to the frame before it, even though that frame is opaque.
TEST_P(OptimizeAnimationCarry, IdenticalFramesVanishAndTheirTimeStays) {
  const CarriedDelayCase& c = GetParam();
  TGIFImage document;
  SetGlobalTable(document, {Grey(1), Grey(2), Grey(3)});
  TGIFSubImage& first =
      AddFrame(document, {.Width = 2, .Height = 2, .Pixels = {0, 1, 2, 1}, .Delay = c.FirstDelay});
  // The second frame repeats the first exactly; the third differs only at (1,1), where index 1
  // becomes 0.
  AddFrame(document, {.Width = 2, .Height = 2, .Pixels = {0, 1, 2, 1}, .Delay = c.SecondDelay});
  AddFrame(document, {.Width = 2, .Height = 2, .Pixels = {0, 1, 2, 0}, .Delay = 4});
  // Only merge and crop run, so colour maps and extensions other than the delays are left as
  // built.
  Optimize(document, ooMerge | ooCrop);
  ASSERT_EQ(document.Frames.Count(), 2);
  // The surviving first frame is the same object, not a copy.
  EXPECT_EQ(document.Frames[0], &first);
  EXPECT_EQ(first.ControlExtension->Delay(), c.ExpectedDelay);
  EXPECT_FALSE(first.HasTransparency);
  // The last frame kept only its changed pixel.
  const TGIFSubImage& last = *document.Frames[1];
  // After merging, only (1,1) stays opaque, so cropping leaves a 1x1 frame there.
  EXPECT_EQ(last.Left(), 1);
  EXPECT_EQ(last.Top(), 1);
  EXPECT_EQ(last.Pixels, std::vector<uint8_t>{0});
  EXPECT_EQ(last.ControlExtension->Delay(), 4);
}

INSTANTIATE_TEST_SUITE_P(, OptimizeAnimationCarry,
                         ::testing::Values(CarriedDelayCase{"adds", 300, 15, 315},
                                           CarriedDelayCase{"saturates", 65000, 1000, 65535}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(OptimizeAnimation, CropAloneLeavesOpaqueFramesAlone) {
  TGIFImage document;
  SetGlobalTable(document, {Grey(1), Grey(2)});
  for (int i = 0; i < 2; ++i)
    AddFrame(document, {.Width = 2, .Height = 1, .Pixels = {0, 1}, .Delay = 10});
  // Without merge, no pixel becomes transparent, so there is no border to crop.
  Optimize(document, ooCrop);
  ASSERT_EQ(document.Frames.Count(), 2);
  for (const TGIFSubImage* frame : document.Frames) {
    EXPECT_EQ(frame->Width(), 2);
    EXPECT_FALSE(frame->HasTransparency);
  }
}

TEST(OptimizeAnimation, CleanupOfAOneFrameDocumentDropsItsLoopAndControlBlocks) {
  TGIFImage document;
  SetGlobalTable(document, {Grey(1), Grey(2)});
  TGIFSubImage& frame = AddFrame(document, {.Width = 2, .Height = 1, .Pixels = {0, 1}});
  AddLoop(frame);
  auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
  control->SetDelay(15);
  control->ChangeDisposal(TDisposal::RestoreBackground);
  frame.ExtList.Append(std::move(control));
  Optimize(document, kAll);
  ASSERT_EQ(document.Frames.Count(), 1);
  EXPECT_EQ(frame.ExtList.Count(), 0);
  EXPECT_EQ(frame.ControlExtension, nullptr);
  // The colour-map step may renumber pixels, so colours are checked through the effective table
  // instead of by index.
  EXPECT_EQ(frame.EffectiveColorMap().ColorAt(frame.Pixels[0]), Grey(1));
  EXPECT_EQ(frame.EffectiveColorMap().ColorAt(frame.Pixels[1]), Grey(2));
}

TEST(OptimizeAnimation, CleanupKeepsOnlyTheLoopBlockOfTheFirstFrame) {
  TGIFImage document;
  SetGlobalTable(document, {Grey(1), Grey(2)});
  TGIFSubImage& first = AddFrame(document, {.Width = 2, .Height = 1, .Pixels = {0, 1}});
  AddLoop(first);
  auto comment = std::make_unique<TGIFCommentExtension>(first);
  comment->Lines = {"made by hand"};
  first.ExtList.Append(std::move(comment));
  TGIFSubImage& second =
      AddFrame(document, {.Width = 2, .Height = 1, .Pixels = {1, 0}, .Delay = 7});
  AddLoop(second);
  // The second frame carries a loop block, an unknown application block and a control block with
  // delay 7; only the control block is expected to stay.
  second.ExtList.Append(std::make_unique<TGIFUnknownAppExtension>(second));
  // A control block with no delay, transparency or user input says nothing: it goes.
  TGIFSubImage& third = AddFrame(document, {.Width = 2, .Height = 1, .Pixels = {0, 0}, .Delay = 0});

  Optimize(document, ooCleanup);

  ASSERT_EQ(first.ExtList.Count(), 1);
  // The comment block is dropped, and the first frame's loop block is what remains.
  EXPECT_NE(dynamic_cast<TGIFAppExtNSLoop*>(first.ExtList[0]), nullptr);
  ASSERT_EQ(second.ExtList.Count(), 1);
  EXPECT_EQ(second.ExtList[0], second.ControlExtension);
  EXPECT_EQ(second.ControlExtension->Delay(), 7);
  EXPECT_EQ(third.ExtList.Count(), 0);
}

struct DisposalCase {
  const char* Name;
  // The next frame covers x from NextLeft to NextLeft + NextWidth - 1.
  int NextLeft, NextWidth;  // the next frame, 1 high, over a first frame 4 x 1 at 0
  int ExpectedDisposal;
};

class OptimizeAnimationDisposal : public ::testing::TestWithParam<DisposalCase> {};

// Clearing a frame away is only pointless when the opaque frame after it paints over all of it.
TEST_P(OptimizeAnimationDisposal, DropsTheDisposalOnlyWhenTheNextFrameCoversTheFrame) {
  const DisposalCase& c = GetParam();
  TGIFImage document;
  SetGlobalTable(document, {Grey(1), Grey(2)});
  TGIFSubImage& first = AddFrame(
      document, {.Width = 4, .Height = 1, .Pixels = {0, 0, 0, 0}, .Delay = 5, .Disposal = 2});
  AddFrame(document, {.Left = c.NextLeft,
                      .Width = c.NextWidth,
                      .Height = 1,
                      .Pixels = std::vector<uint8_t>(size_t(c.NextWidth), 1),
                      .Delay = 5});
  Optimize(document, ooCleanup);
  EXPECT_EQ(first.ControlExtension->Disposal(), TDisposal(c.ExpectedDisposal));
}

INSTANTIATE_TEST_SUITE_P(, OptimizeAnimationDisposal,
                         ::testing::Values(DisposalCase{"covered", 0, 4, 0},
                                           DisposalCase{"next_inside", 1, 2, 2},
                                           DisposalCase{"apart", 4, 2, 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quillon::testing
