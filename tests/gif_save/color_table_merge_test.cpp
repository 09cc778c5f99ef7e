// Folding the colour tables of a recording's frames into the one table the save writes.

#include "gif/color_table_merge.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillon::testing {
namespace {

std::vector<TRgb> ColorsOf(const TColorTableMerge& merge) {
  return {merge.Colors().begin(), merge.Colors().end()};
}

TEST(ColorTableMerge, FoldsEqualColorsOrdersThemByUseAndDropsUnusedOnes) {
  const TRgb a{1, 1, 1}, b{2, 2, 2}, c{3, 3, 3}, unused{4, 4, 4};
  TColorTableMerge merge;
  const std::vector<TRgb> first{a, b, unused};
  const std::vector<int64_t> firstUses{1, 3, 0};
  // The same colours in another order, `a` twice in the table.
  const std::vector<TRgb> second{a, c, b, a};
  const std::vector<int64_t> secondUses{2, 6, 2, 1};
  const int firstTable = merge.AddTable(first, firstUses);
  const int secondTable = merge.AddTable(second, secondUses);
  merge.Run();

  // Uses: c 6, b 3 + 2, a 1 + 2 + 1.
  EXPECT_EQ(ColorsOf(merge), (std::vector<TRgb>{c, b, a}));
  const TColorIndexMap& firstMap = merge.Mapping(firstTable);
  EXPECT_EQ(firstMap[0], 2);
  EXPECT_EQ(firstMap[1], 1);
  const TColorIndexMap& secondMap = merge.Mapping(secondTable);
  EXPECT_EQ((std::vector<int>{secondMap[0], secondMap[1], secondMap[2], secondMap[3]}),
            (std::vector<int>{2, 0, 1, 2}));
}

// 256 reds, red 0 used most; one green used least. Only 256 colours fit: the green takes the kept
// colour with the nearest component sum.
TEST(ColorTableMerge, BeyondTheLimitTheLeastUsedTakeTheNearestKeptColor) {
  std::vector<TRgb> reds;
  std::vector<int64_t> redUses;
  for (int i = 0; i < 256; ++i) {
    reds.push_back({uint8_t(i), 0, 0});
    redUses.push_back(1000 - i);
  }
  const std::vector<TRgb> green{{0, 9, 0}};
  const std::vector<int64_t> greenUses{1};
  TColorTableMerge merge;
  merge.AddTable(reds, redUses);
  const int greenTable = merge.AddTable(green, greenUses);
  merge.Run();

  ASSERT_EQ(merge.Colors().size(), 256u);
  EXPECT_EQ(merge.Colors()[255], (TRgb{255, 0, 0}));
  EXPECT_EQ(merge.Colors()[merge.Mapping(greenTable)[0]], (TRgb{9, 0, 0}));
}

}  // namespace
}  // namespace quillon::testing
