// Ordering one colour table by use.

#include <gtest/gtest.h>

#include "gif_optimize/document_fixture.h"

namespace quillon::testing {
namespace {

const TGIFColor A = Grey(10), B = Grey(20), C = Grey(30), D = Grey(40);

TEST(SortByUsage, TiesEndInTheQuicksortsOrderAndUnusedEntriesAreCut) {
  TGIFImage document;
  // Uses: A 1, B 3, C 3, D 0; A is the transparent colour and still counts.
  TGIFSubImage& frame = AddFrame(document, {.Width = 7,
                                            .Height = 1,
                                            .Pixels = {0, 1, 2, 1, 2, 1, 2},
                                            .Local = {A, B, C, D},
                                            .Delay = 5,
                                            .Transparent = 0});
  EXPECT_TRUE(frame.LocalTable.SortByUsage());
  // Entries go by falling use with unused D removed: C, B, A, so old indices 0, 1, 2 become 2, 1,
  // 0 in the pixels and in the transparent index.
  EXPECT_EQ(TableColors(frame.LocalTable), (std::vector<TGIFColor>{C, B, A}));
  EXPECT_TRUE(frame.LocalTable.Sorted());
  EXPECT_EQ(frame.Pixels, (std::vector<uint8_t>{2, 1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(frame.ControlExtension->TransparentIndex(), 2);
}

TEST(SortByUsage, EquallyUsedColorsComeOutReversed) {
  TGIFImage document;
  TGIFSubImage& frame =
      AddFrame(document, {.Width = 3, .Height = 1, .Pixels = {0, 1, 2}, .Local = {A, B, C}});
  EXPECT_TRUE(frame.LocalTable.SortByUsage());
  // With every count equal the order reverses, and the pixels are renumbered to match.
  EXPECT_EQ(TableColors(frame.LocalTable), (std::vector<TGIFColor>{C, B, A}));
  EXPECT_EQ(frame.Pixels, (std::vector<uint8_t>{2, 1, 0}));
}

TEST(SortByUsage, ATableInUseOrderIsOnlyMarkedSorted) {
  TGIFImage document;
  TGIFSubImage& frame =
      AddFrame(document, {.Width = 4, .Height = 1, .Pixels = {0, 0, 1, 0}, .Local = {A, B, C}});
  // Counts 3, 1 and 0 already fall in table order, so nothing moves and the unused C stays, yet
  // the table is marked sorted.
  EXPECT_TRUE(frame.LocalTable.SortByUsage());
  EXPECT_TRUE(frame.LocalTable.Sorted());
  EXPECT_EQ(TableColors(frame.LocalTable), (std::vector<TGIFColor>{A, B, C}));  // C kept
  EXPECT_EQ(frame.Pixels, (std::vector<uint8_t>{0, 0, 1, 0}));
}

TEST(SortByUsage, ATableOfOneEntryIsLeftAlone) {
  TGIFImage document;
  TGIFSubImage& frame =
      AddFrame(document, {.Width = 2, .Height = 1, .Pixels = {0, 0}, .Local = {A}});
  // A single entry is neither reordered nor marked, and the call returns false.
  EXPECT_FALSE(frame.LocalTable.SortByUsage());
  EXPECT_FALSE(frame.LocalTable.Sorted());
  EXPECT_EQ(TableColors(frame.LocalTable), (std::vector<TGIFColor>{A}));
}

TEST(SortByUsage, TheGlobalTableCountsEveryFrameThatUsesIt) {
  TGIFImage document;
  SetGlobalTable(document, {A, B, C});
  // Without frames nothing uses the table, and the call returns false.
  EXPECT_EQ(document.Header.GlobalTable.SortByUsage(), false);  // no frames yet
  TGIFSubImage& first = AddFrame(document, {.Width = 2, .Height = 1, .Pixels = {1, 2}});
  TGIFSubImage& second = AddFrame(document, {.Width = 2, .Height = 1, .Pixels = {2, 2}});
  // A frame with its own table does not count for the global one.
  TGIFSubImage& own =
      AddFrame(document, {.Width = 2, .Height = 1, .Pixels = {1, 1}, .Local = {D, A}});
  // Counts come from first and second only: B 1, C 3, A 0, so the table becomes C, B with A cut;
  // pixel 2 becomes 0 and 1 stays 1, while own keeps its indices into its local table.
  EXPECT_TRUE(document.Header.GlobalTable.SortByUsage());
  EXPECT_EQ(TableColors(document.Header.GlobalTable), (std::vector<TGIFColor>{C, B}));
  EXPECT_EQ(first.Pixels, (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(second.Pixels, (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(own.Pixels, (std::vector<uint8_t>{1, 1}));
}

}  // namespace
}  // namespace quillon::testing
