#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "shared/bitmap.h"

namespace quillon {

struct TOctreeNode {
  bool Leaf = false;
  // 64-bit sums: a single leaf of a large picture holds more than 2^31 / 255 pixels.
  int64_t PixelTotal = 0;
  int64_t RedTotal = 0;
  int64_t GreenTotal = 0;
  int64_t BlueTotal = 0;
  TOctreeNode* NextReducible = nullptr;  // the next inner node of the same level
  std::array<TOctreeNode*, 8> Children{};
};

// Builds a palette from the colours of an image: every colour is filed in an octree by its bits
// from the top, and whenever the tree holds more than MaxLeaves leaves the deepest, most recently
// made inner node swallows its children.
class TColorQuantizer {
 public:
  TColorQuantizer(int maxLeaves, int leafDepth);
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  void InsertColor(uint8_t red, uint8_t green, uint8_t blue);
  // Every pixel of a 24-bit bitmap, rows from the top, columns from the left.
  void InsertImage(const TBitmap& image);
  // The average colour of every leaf, depth first with children in index order; at most
  // MaxLeaves colours.
  std::vector<TRgb> CollectLeafColors() const;
  int LeafTotal() const { return leafTotal_; }

 private:
  TOctreeNode* NewNode(int level);
  void FreeNode(TOctreeNode* node);
  void MergeDeepestNode();
  void Collect(const TOctreeNode* node, std::vector<TRgb>& colors) const;

  int maxLeaves_;
  int leafDepth_;
  int leafTotal_ = 0;
  TOctreeNode* root_ = nullptr;
  std::array<TOctreeNode*, 8> reducibleByLevel_{};
  std::deque<TOctreeNode> storage_;
  std::vector<TOctreeNode*> freeNodes_;
  // The leaf of the colour inserted last, while no merge has freed it: runs of one colour
  // skip the descent.
  uint32_t lastColor_ = 0xFFFFFFFF;
  TOctreeNode* lastLeaf_ = nullptr;
};

// The palette of the Quantize modes from a 24-bit bitmap: `colorCount` octree colours, or with
// `withSystemColors` 236 octree colours between the first and the last ten system colours (256
// entries). Entries beyond the colours found repeat entry 0, so they never win a match.
std::vector<TRgb> QuantizePalette(const TBitmap& image, int colorCount, int leafDepth,
                                  bool withSystemColors);

}  // namespace quillon
