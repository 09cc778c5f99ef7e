/*
 * Builds a palette by filing each colour of an image in an octree: InsertColor descends one level
 * per bit, taking the top remaining bit of red, green and blue together, to a leaf at the leaf
 * depth, and adds the colour to that leaf's sums. While the leaves outnumber the limit,
 * MergeDeepestNode folds the newest inner node of the deepest populated level into a leaf. Freed
 * nodes are reused before the deque grows. QuantizePalette averages the leaves into the palette.
 */
#include "gif/octree_quantizer.h"

#include <algorithm>

#include "shared/halftone_palette.h"

namespace quillon {

TColorQuantizer::TColorQuantizer(int maxLeaves, int leafDepth)
    : maxLeaves_(maxLeaves), leafDepth_(std::clamp(leafDepth, 1, 8)) {}

TOctreeNode* TColorQuantizer::NewNode(int level) {
  TOctreeNode* node;
  if (freeNodes_.empty()) {
    node = &storage_.emplace_back();
  } else {
    node = freeNodes_.back();
    freeNodes_.pop_back();
    *node = TOctreeNode{};
  }
  // The level counts the bits used so far, so a leaf depth of 8 files colours by every bit and a
  // depth of 3 by their top three bits.
  node->Leaf = level == leafDepth_;
  if (node->Leaf) {
    ++leafTotal_;
  } else {
    // Pushed in front, so the newest inner node of a level is the first one merged.
    node->NextReducible = reducibleByLevel_[level];
    reducibleByLevel_[level] = node;
  }
  return node;
}

void TColorQuantizer::FreeNode(TOctreeNode* node) {
  freeNodes_.push_back(node);
}

void TColorQuantizer::InsertColor(uint8_t red, uint8_t green, uint8_t blue) {
  // Packs the colour into 24 bits, so the initial 0xFFFFFFFF never matches.
  const uint32_t color = uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
  TOctreeNode* leaf = color == lastColor_ ? lastLeaf_ : nullptr;
  if (!leaf) {
    TOctreeNode** slot = &root_;
    for (int level = 0;; ++level) {
      if (!*slot) *slot = NewNode(level);
      if ((*slot)->Leaf) break;
      const int shift = 7 - level;
      // Example at level 0: red 200, green 100 and blue 50 have top bits 1, 0 and 0, so the colour
      // goes to child 4.
      const int child =
          ((red >> shift) & 1) << 2 | ((green >> shift) & 1) << 1 | ((blue >> shift) & 1);
      slot = &(*slot)->Children[child];
    }
    leaf = *slot;
  }
  ++leaf->PixelTotal;
  leaf->RedTotal += red;
  leaf->GreenTotal += green;
  leaf->BlueTotal += blue;
  lastColor_ = color;
  lastLeaf_ = leaf;
  while (leafTotal_ > maxLeaves_ && root_ && !root_->Leaf) MergeDeepestNode();
}

void TColorQuantizer::MergeDeepestNode() {
  int level = leafDepth_ - 1;
  while (level > 0 && !reducibleByLevel_[level]) --level;
  TOctreeNode* node = reducibleByLevel_[level];
  if (!node) return;
  reducibleByLevel_[level] = node->NextReducible;
  int children = 0;
  for (TOctreeNode*& child : node->Children) {
    if (!child) continue;
    node->PixelTotal += child->PixelTotal;
    node->RedTotal += child->RedTotal;
    node->GreenTotal += child->GreenTotal;
    node->BlueTotal += child->BlueTotal;
    FreeNode(child);
    child = nullptr;
    ++children;
  }
  node->Leaf = true;
  // The node becomes one leaf in place of its children: three children take the total down by two.
  leafTotal_ -= children - 1;
  // The cached leaf may be among the freed children.
  lastLeaf_ = nullptr;
}

void TColorQuantizer::InsertImage(const TBitmap& image) {
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* row = image.Row(y);
    // Three bytes per pixel, blue first, so row[2] is red.
    for (int x = 0; x < image.Width(); ++x, row += 3) InsertColor(row[2], row[1], row[0]);
  }
}

void TColorQuantizer::Collect(const TOctreeNode* node, std::vector<TRgb>& colors) const {
  // Stops at the limit, so no more than maxLeaves_ colours are returned.
  if (!node || int(colors.size()) >= maxLeaves_) return;
  if (node->Leaf) {
    const int64_t n = node->PixelTotal;
    colors.push_back(n == 0 ? TRgb{}
                            : TRgb{uint8_t(node->RedTotal / n), uint8_t(node->GreenTotal / n),
                                   uint8_t(node->BlueTotal / n)});
    return;
  }
  for (const TOctreeNode* child : node->Children) Collect(child, colors);
}

std::vector<TRgb> TColorQuantizer::CollectLeafColors() const {
  std::vector<TRgb> colors;
  Collect(root_, colors);
  return colors;
}

std::vector<TRgb> QuantizePalette(const TBitmap& image, int colorCount, int leafDepth,
                                  bool withSystemColors) {
  if (withSystemColors) colorCount = 236;
  TColorQuantizer quantizer(colorCount, leafDepth);
  quantizer.InsertImage(image);
  const std::vector<TRgb> found = quantizer.CollectLeafColors();

  std::vector<TRgb> palette;
  const auto& system = SystemColors();
  if (withSystemColors) palette.assign(system.begin(), system.begin() + 10);
  palette.insert(palette.end(), found.begin(), found.end());
  // 246 is the ten leading system colours plus 236 octree colours; missing entries repeat entry 0,
  // or are a default TRgb when nothing was found.
  const size_t size = withSystemColors ? 246 : size_t(colorCount);
  palette.resize(size, palette.empty() ? TRgb{} : palette[0]);
  if (withSystemColors) palette.insert(palette.end(), system.begin() + 10, system.end());
  return palette;
}

}  // namespace quillon
