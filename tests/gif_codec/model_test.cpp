// The document model: tables, bounds, frames, extensions and their ownership.
#include <gtest/gtest.h>

#include "gif/gif_image.h"
#include "support/gif_error.h"

namespace quillon::testing {
namespace {

// Collects warning messages and checks that each arrives with severity 1; the handler captures
// this, so the log must stay alive while the document can still warn.
struct WarningLog {
  std::vector<std::string> Messages;
  void Attach(TGIFImage& document) {
    document.WarningHandler = [this](TGIFImage&, int severity, const std::string& message) {
      EXPECT_EQ(severity, 1);
      Messages.push_back(message);
    };
  }
};

TEST(Document, NewDocumentDefaults) {
  TGIFImage document;
  EXPECT_TRUE(document.IsEmpty());
  EXPECT_EQ(document.Width(), 0);
  EXPECT_EQ(document.Height(), 0);
  EXPECT_EQ(document.ColorReduction, TReductionMode::Netscape);
  EXPECT_EQ(document.DitherMode, TDitherMode::Nearest);
  EXPECT_EQ(document.ReductionBits, 8);
  EXPECT_FALSE(document.ProgressHandler);
  EXPECT_FALSE(document.WarningHandler);
  // AddFrame rejects an empty pointer and, below, a frame made for another document, and neither
  // call leaves a frame behind.
  EXPECT_EQ(ErrorOf([&] { document.AddFrame(std::unique_ptr<TGIFSubImage>()); }),
            "Object type not supported for operation");
  TGIFImage other;
  EXPECT_EQ(ErrorOf([&] { document.AddFrame(std::make_unique<TGIFSubImage>(&other)); }),
            "Object type not supported for operation");
  EXPECT_TRUE(document.IsEmpty());
}

TEST(ColorMap, ReserveSteps) {
  TGIFImage document;
  TGIFColorMap& table = document.Header.GlobalTable;
  // Reserve rounds a request up to a power of two with a floor of 16: 17 becomes 32, 33 becomes
  // 64, 250 becomes 256.
  for (auto [ask, allocated] : {std::pair{1, 16}, {16, 16}, {17, 32}, {33, 64}, {250, 256}}) {
    table.Reset();
    table.Reserve(ask);
    EXPECT_EQ(table.Allocated(), allocated) << ask;
  }
  // There is no Reset here, so asking for 3 after 256 keeps the larger allocation.
  table.Reserve(3);
  EXPECT_EQ(table.Allocated(), 256);
}

TEST(ColorMap, OverflowKeeps256Entries) {
  TGIFImage document;
  TGIFColorMap& table = document.Header.GlobalTable;
  // AppendColor returns the index of the new entry; TGIFColor(i) puts colour i at index i, which
  // the EnsureColor check below relies on.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(table.AppendColor(TGIFColor(i)), i);
  EXPECT_EQ(ErrorOf([&] { table.AppendColor(0xABCDEF); }), "Color table overflow");
  EXPECT_EQ(ErrorOf([&] { table.EnsureColor(0xABCDEF); }), "Color table overflow");
  EXPECT_EQ(table.Count(), 256);
  // EnsureColor finds an existing colour without adding one, so it succeeds on the full table
  // where the new colour failed.
  EXPECT_EQ(table.EnsureColor(17), 17);
}

TEST(ColorMap, IndexBits) {
  TGIFImage document;
  TGIFColorMap& table = document.Header.GlobalTable;
  // IndexBits is the smallest count of at least 1 whose power of two holds the entries: 5 entries
  // need 3 bits since 4 < 5 <= 8, while an empty table gives 0.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1},   {2, 1},   {3, 2},  {4, 2},
                                       {5, 3}, {128, 7}, {129, 8}, {256, 8}};
  for (auto [count, bits] : cases) {
    table.Reset();
    for (int i = 0; i < count; ++i) table.AppendColor(0);
    EXPECT_EQ(table.IndexBits(), bits) << count;
  }
}

TEST(ColorMap, FindColorDependsOnSorting) {
  TGIFImage document;
  TGIFColorMap& table = document.Header.GlobalTable;
  // The same colour sits at 3 and 7: an unsorted search reports 7, a sorted one the first, 3.
  for (int i = 0; i < 9; ++i) table.AppendColor(i == 3 || i == 7 ? 0x123456 : TGIFColor(i));
  EXPECT_EQ(table.FindColor(0x123456), 7);
  table.SetSorted(true);
  EXPECT_EQ(table.FindColor(0x123456), 3);
  EXPECT_EQ(table.FindColor(0x654321), -1);
  // Colour values keep only red, green and blue.
  EXPECT_EQ(table.FindColor(0xFF123456), 3);
  EXPECT_EQ(table.ColorAt(3), 0x123456u);
}

TEST(ColorMap, RemoveAndLoad) {
  TGIFImage document;
  TGIFColorMap& table = document.Header.GlobalTable;
  // The first three bytes of each four-byte quad load in reverse order, so 3,2,1,0 becomes
  // TRgb{1,2,3}.
  const uint8_t quads[] = {3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0};
  table.LoadRgbQuads(quads, 3);
  EXPECT_EQ(table[0], (TRgb{1, 2, 3}));
  EXPECT_EQ(table[2], (TRgb{7, 8, 9}));
  table.SetSorted(true);
  // Removing an entry shifts the later ones down and clears the sorted mark; with two entries
  // left, 2 and -1 are both outside.
  table.RemoveAt(0);
  EXPECT_FALSE(table.Sorted());
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(table[0], (TRgb{4, 5, 6}));
  EXPECT_EQ(ErrorOf([&] { table.RemoveAt(2); }), "Invalid color index");
  EXPECT_EQ(ErrorOf([&] { table.RemoveAt(-1); }), "Invalid color index");

  table.LoadPalette(std::vector<TRgb>{{10, 20, 30}});
  EXPECT_EQ(table.Count(), 1);
  EXPECT_EQ(table[0], (TRgb{10, 20, 30}));
  table.LoadRgbQuads(quads, 0);
  EXPECT_EQ(table.Count(), 0);
}

TEST(Frame, BoundsGrowTheScreenAndWarn) {
  TGIFImage document;
  WarningLog log;
  log.Attach(document);
  TGIFSubImage first(&document);
  // ChangeBounds takes left, top, width and height; this frame is not in the document's list, yet
  // the screen still grows to fit it.
  first.ChangeBounds(0, 0, 100, 50);
  EXPECT_EQ(document.Width(), 100);
  EXPECT_EQ(document.Height(), 50);
  EXPECT_TRUE(log.Messages.empty());
  EXPECT_EQ(first.PixelBytes(), 5000);

  TGIFSubImage second(&document);
  // Only the width grows, to 120, since height 40 fits in 50; the two warnings arrive in this
  // order.
  second.ChangeBounds(0, 0, 120, 40);
  EXPECT_EQ(document.Width(), 120);
  EXPECT_EQ(document.Height(), 50);
  EXPECT_EQ(log.Messages, (std::vector<std::string>{"Image width too small for contained frames",
                                                    "Image exceeds Logical Screen size"}));
}

TEST(Frame, ScreenCannotShrinkBelowAFrame) {
  TGIFImage document;
  auto frame = std::make_unique<TGIFSubImage>(&document);
  // The frame reaches x 10 + 110 = 120 and y 5 + 45 = 50, the smallest screen sizes allowed.
  frame->ChangeBounds(10, 5, 110, 45);
  document.AddFrame(std::move(frame));
  EXPECT_EQ(ErrorOf([&] { document.SetScreenWidth(119); }),
            "Image width too small for contained frames");
  EXPECT_EQ(ErrorOf([&] { document.SetScreenHeight(49); }),
            "Image height too small for contained frames");
  // A refused change leaves the screen as it was, and a larger width is accepted.
  EXPECT_EQ(document.Width(), 120);
  EXPECT_EQ(document.Height(), 50);
  document.SetScreenWidth(200);
  EXPECT_EQ(document.Width(), 200);
}

TEST(Frame, MovingKeepsPixelsResizingClearsThem) {
  TGIFImage document;
  TGIFSubImage frame(&document);
  frame.ChangeBounds(0, 0, 4, 3);
  frame.RowAt(2)[3] = 9;
  frame.SetLeft(7);
  EXPECT_EQ(frame.PixelAt(3, 2), 9);
  // Changing the width reallocates the buffer at 5 by 3 = 15 bytes and zeroes it, while moving the
  // frame above kept pixel (3, 2).
  frame.SetWidth(5);
  EXPECT_EQ(frame.PixelBytes(), 15);
  EXPECT_EQ(frame.PixelAt(3, 2), 0);
}

TEST(Frame, EmptyFramesAndCoordinates) {
  TGIFImage document;
  TGIFSubImage frame(&document);
  EXPECT_TRUE(frame.IsEmpty());
  EXPECT_EQ(frame.Descriptor.SeparatorByte, 0x2C);
  frame.ChangeBounds(0, 0, 0, 5);
  EXPECT_TRUE(frame.IsEmpty());
  // With zero width, PixelAt reports bad coordinates but RowAt reports an empty image.
  EXPECT_EQ(ErrorOf([&] { frame.PixelAt(0, 0); }), "Invalid pixel coordinates");
  EXPECT_EQ(ErrorOf([&] { frame.RowAt(0); }), "Image is empty");
  frame.ChangeBounds(0, 0, 3, 2);
  EXPECT_FALSE(frame.IsEmpty());
  // On a 3 by 2 frame, x 3, y -1 and row 2 each lie one step outside.
  EXPECT_EQ(ErrorOf([&] { frame.PixelAt(3, 0); }), "Invalid pixel coordinates");
  EXPECT_EQ(ErrorOf([&] { frame.PixelAt(0, -1); }), "Invalid pixel coordinates");
  EXPECT_EQ(ErrorOf([&] { frame.RowAt(2); }), "Invalid pixel coordinates");
  // DropPixels frees the buffer but keeps the bounds, so the next RowAt allocates zeroed pixels
  // again.
  frame.DropPixels();
  EXPECT_TRUE(frame.IsEmpty());
  EXPECT_EQ(frame.RowAt(1)[2], 0);  // a row brings the pixels back
  EXPECT_FALSE(frame.IsEmpty());
}

TEST(Frame, ResetKeepsPosition) {
  TGIFImage document;
  TGIFSubImage frame(&document);
  frame.ChangeBounds(3, 4, 5, 6);
  frame.LocalTable.AppendColor(1);
  frame.ExtList.Append(std::make_unique<TGIFCommentExtension>(frame));
  auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
  control->MarkTransparent(true);
  frame.ExtList.Append(std::move(control));
  // Reset clears size, local table, extensions, transparency and the control-extension pointer,
  // but keeps the position.
  frame.Reset();
  EXPECT_TRUE(frame.IsEmpty());
  EXPECT_EQ(frame.Left(), 3);
  EXPECT_EQ(frame.Top(), 4);
  EXPECT_EQ(frame.Width(), 0);
  EXPECT_EQ(frame.ExtList.Count(), 0);
  EXPECT_EQ(frame.LocalTable.Count(), 0);
  EXPECT_FALSE(frame.HasTransparency);
  EXPECT_EQ(frame.ControlExtension, nullptr);
}

TEST(Frame, EffectiveColorMap) {
  TGIFImage document;
  TGIFSubImage frame(&document);
  // With both tables empty the local one is returned; a non-empty global table wins over an empty
  // local one, and a non-empty local table wins over both.
  EXPECT_EQ(&frame.EffectiveColorMap(), &frame.LocalTable);
  document.Header.GlobalTable.AppendColor(1);
  EXPECT_EQ(&frame.EffectiveColorMap(), &document.Header.GlobalTable);
  frame.LocalTable.AppendColor(2);
  EXPECT_EQ(&frame.EffectiveColorMap(), &frame.LocalTable);
}

TEST(Frame, DestroyingUnlinksFromTheDocument) {
  TGIFImage document;
  auto owned = std::make_unique<TGIFSubImage>(&document);
  TGIFSubImage* frame = owned.get();
  document.AddFrame(std::move(owned));
  document.AddFrame(std::make_unique<TGIFSubImage>(&document));
  // The list owns this frame, but its destructor takes it out of Frames, so only the second frame
  // remains.
  delete frame;
  EXPECT_EQ(document.Frames.Count(), 1);
  EXPECT_EQ(document.Frames.IndexOf(frame), -1);
  document.Frames.DeleteAt(0);
  EXPECT_TRUE(document.IsEmpty());
}

TEST(Frame, DocumentResetDropsFramesAndScreen) {
  TGIFImage document;
  auto frame = std::make_unique<TGIFSubImage>(&document);
  frame->ChangeBounds(0, 0, 8, 8);
  document.AddFrame(std::move(frame));
  document.Header.GlobalTable.AppendColor(1);
  document.Header.Screen.BackgroundIndex = 4;
  // Reset drops frames, screen size and global entries and resets the screen flags, while the
  // background index stays 4.
  document.Reset();
  EXPECT_TRUE(document.IsEmpty());
  EXPECT_EQ(document.Width(), 0);
  EXPECT_EQ(document.Header.GlobalTable.Count(), 0);
  EXPECT_EQ(document.Header.Screen.Flags, 0x77);
  EXPECT_EQ(document.Header.Screen.BackgroundIndex, 4);
}

TEST(ControlExtension, TransparentIndexIsCheckedAgainstTheEffectiveTable) {
  TGIFImage document;
  WarningLog log;
  log.Attach(document);
  TGIFSubImage frame(&document);
  auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
  // With no colours in either table there is nothing to check against, so 200 is taken as is.
  control->UseTransparentIndex(200);
  EXPECT_EQ(control->TransparentIndex(), 200);
  EXPECT_TRUE(log.Messages.empty());
  for (int i = 0; i < 16; ++i) frame.LocalTable.AppendColor(TGIFColor(i));
  // Now the effective table is the 16-entry local one: 200 is refused with a warning and the index
  // becomes 0, while 15 is accepted.
  control->UseTransparentIndex(200);
  EXPECT_EQ(control->TransparentIndex(), 0);
  EXPECT_EQ(log.Messages, std::vector<std::string>{"Invalid color index"});
  control->UseTransparentIndex(15);
  EXPECT_EQ(control->TransparentIndex(), 15);
}

TEST(ControlExtension, FlagsAndOwnership) {
  TGIFImage document;
  TGIFSubImage frame(&document);
  auto first = std::make_unique<TGIFGraphicControlExtension>(frame);
  auto second = std::make_unique<TGIFGraphicControlExtension>(frame);
  // Creating an extension registers it with the frame; the second one does not replace the first.
  EXPECT_EQ(frame.ControlExtension, first.get());
  first->ChangeDisposal(TDisposal::RestorePrevious);
  first->SetUserInput(true);
  first->MarkTransparent(true);
  // RestorePrevious in bits 2-4 gives 0x0C, plus user input 0x02 and transparency 0x01, making
  // 0x0F.
  EXPECT_EQ(first->Flags(), 0x0F);
  EXPECT_EQ(first->Disposal(), TDisposal::RestorePrevious);
  EXPECT_TRUE(frame.HasTransparency);
  first->ChangeDisposal(TDisposal(9));  // only bits 2-4
  // 9 keeps only its low three bits, 1, which is Keep.
  EXPECT_EQ(first->Disposal(), TDisposal::Keep);
  TGIFGraphicControlExtension* raw = first.get();
  frame.ExtList.Append(std::move(first));
  frame.ExtList.Append(std::move(second));
  // Deleting the registered extension takes it out of ExtList and clears the frame's pointer and
  // transparency; the second extension is not promoted.
  delete raw;
  EXPECT_EQ(frame.ExtList.Count(), 1);
  EXPECT_EQ(frame.ControlExtension, nullptr);
  EXPECT_FALSE(frame.HasTransparency);
}

TEST(Lists, RemoveUnlinksWithoutDestroying) {
  TGIFImage document;
  TGIFSubImage frame(&document);
  auto comment = std::make_unique<TGIFCommentExtension>(frame);
  TGIFCommentExtension* raw = comment.get();
  EXPECT_EQ(frame.ExtList.Append(std::move(comment)), 0);
  // Remove hands ownership back without destroying the extension; a pointer no longer in the list
  // gives null.
  std::unique_ptr<TGIFExtension> back = frame.ExtList.Remove(raw);
  EXPECT_EQ(back.get(), raw);
  EXPECT_EQ(frame.ExtList.Count(), 0);
  EXPECT_EQ(frame.ExtList.Remove(raw), nullptr);
}

}  // namespace
}  // namespace quillon::testing
