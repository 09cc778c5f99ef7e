#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "gif/octree_quantizer.h"
#include "shared/halftone_palette.h"

namespace quillon {
namespace {

TBitmap ImageOf(const std::vector<TRgb>& pixels, int width) {
  TBitmap image(width, int(pixels.size()) / width, TPixelFormat::Pf24);
  for (size_t i = 0; i < pixels.size(); ++i)
    image.SetPixelColor(int(i) % width, int(i) / width, pixels[i]);
  return image;
}

TEST(ColorQuantizerTest, LeavesComeInTreeOrderNotInOrderOfAppearance) {
  // White, red, black: the tree walk gives black (child 0), red (child 4), white (child 7).
  TColorQuantizer quantizer(256, 8);
  for (TRgb c : {TRgb{255, 255, 255}, TRgb{255, 0, 0}, TRgb{0, 0, 0}, TRgb{255, 0, 0}})
    quantizer.InsertColor(c.R, c.G, c.B);
  EXPECT_EQ(quantizer.CollectLeafColors(),
            (std::vector<TRgb>{{0, 0, 0}, {255, 0, 0}, {255, 255, 255}}));
}

TEST(ColorQuantizerTest, MergingAveragesTheDeepestNewestNodeWithTruncation) {
  // Two leaves allowed. (0,0,1) and (0,0,2) part at level 6. Red adds a third leaf: the chain of
  // one-child nodes above it merges first without gaining anything, then the blues' parent.
  TColorQuantizer quantizer(2, 8);
  quantizer.InsertColor(0, 0, 1);
  quantizer.InsertColor(0, 0, 2);
  quantizer.InsertColor(0, 0, 2);
  EXPECT_EQ(quantizer.LeafTotal(), 2);
  quantizer.InsertColor(200, 0, 0);
  EXPECT_EQ(quantizer.LeafTotal(), 2);
  // (1 + 2 + 2) / 3 = 1 truncated; the red leaf stays apart.
  EXPECT_EQ(quantizer.CollectLeafColors(), (std::vector<TRgb>{{0, 0, 1}, {200, 0, 0}}));
}

TEST(ColorQuantizerTest, NeverHoldsMoreLeavesThanAllowed) {
  std::mt19937 random(3);
  for (int maxLeaves : {2, 16, 236}) {
    TColorQuantizer quantizer(maxLeaves, 8);
    for (int i = 0; i < 20000; ++i) {
      const uint32_t v = random();
      quantizer.InsertColor(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16));
      ASSERT_LE(quantizer.LeafTotal(), maxLeaves);
    }
    EXPECT_LE(quantizer.CollectLeafColors().size(), size_t(maxLeaves));
  }
}

TEST(ColorQuantizerTest, ARepeatedColorAfterAMergeLandsInTheMergedLeaf) {
  // (0,0,8) is inserted when its own leaf is merged away; its repeats must reach the merged
  // leaf, which later merges with the other blues: (2 + 4 + 3 x 8) / 5 = 6.
  TColorQuantizer quantizer(2, 8);
  for (int blue : {2, 4, 8, 8, 8}) quantizer.InsertColor(0, 0, uint8_t(blue));
  quantizer.InsertColor(255, 255, 255);
  EXPECT_EQ(quantizer.CollectLeafColors(), (std::vector<TRgb>{{0, 0, 6}, {255, 255, 255}}));
}

TEST(QuantizePaletteTest, QuantizeFillsTheRestWithItsFirstColor) {
  const TBitmap image = ImageOf({{255, 255, 255}, {255, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 2);
  const auto palette = QuantizePalette(image, 256, 8, false);
  ASSERT_EQ(palette.size(), 256u);
  EXPECT_EQ(palette[0], (TRgb{0, 0, 0}));
  EXPECT_EQ(palette[1], (TRgb{255, 0, 0}));
  EXPECT_EQ(palette[2], (TRgb{255, 255, 255}));
  for (size_t i = 3; i < 256; ++i) EXPECT_EQ(palette[i], palette[0]) << i;
  EXPECT_EQ(QuantizePalette(image, 2, 8, false).size(), 2u);
}

TEST(QuantizePaletteTest, QuantizeWindowsFramesTheColorsWithTheSystemColors) {
  const TBitmap image = ImageOf({{10, 20, 30}, {200, 100, 50}}, 2);
  const auto palette = QuantizePalette(image, 256, 8, true);
  ASSERT_EQ(palette.size(), 256u);
  const auto& system = SystemColors();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(palette[i], system[i]);
  EXPECT_EQ(palette[10], (TRgb{10, 20, 30}));
  EXPECT_EQ(palette[11], (TRgb{200, 100, 50}));
  for (int i = 12; i < 246; ++i) EXPECT_EQ(palette[i], system[0]) << i;
  for (int i = 246; i < 256; ++i) EXPECT_EQ(palette[i], system[i - 236]);
}

TEST(QuantizePaletteTest, ManyColorsFillThePaletteWithDistinctAverages) {
  std::mt19937 random(11);
  std::vector<TRgb> pixels(64 * 64);
  for (auto& c : pixels) c = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
  const auto palette = QuantizePalette(ImageOf(pixels, 64), 16, 8, false);
  ASSERT_EQ(palette.size(), 16u);
  std::set<std::tuple<int, int, int>> distinct;
  for (auto c : palette) distinct.insert({c.R, c.G, c.B});
  EXPECT_GE(distinct.size(), 9u);  // a merge of 8 children can leave 16 - 7 leaves
}

}  // namespace
}  // namespace quillon
