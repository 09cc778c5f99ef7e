#include "shared/halftone_palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace quillon {

const std::array<TRgb, 20>& SystemColors() {
  static const std::array<TRgb, 20> colors = {{
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
  }};
  return colors;
}

static std::array<TRgb, 256> BuildHalftonePalette() {
  std::array<TRgb, 256> palette{};
  const auto& system = SystemColors();
  for (int i = 0; i < 10; ++i) palette[i] = system[i];
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette[10 + 36 * r + 6 * g + b] = {uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b)};
  for (int k = 1; k <= 20; ++k) {
    const auto v = uint8_t(std::lround(255.0 * k / 21.0));
    palette[225 + k] = {v, v, v};
  }
  for (int i = 0; i < 10; ++i) palette[246 + i] = system[10 + i];
  return palette;
}

const std::array<TRgb, 256>& HalftonePalette() {
  static const std::array<TRgb, 256> palette = BuildHalftonePalette();
  return palette;
}

namespace {

// The colour cube is cut into cells of 4 x 4 x 4 colours. A cell whose colours all have the same
// nearest entry maps straight to it; every other cell points to a block of its 64 exact answers.
// Blocks 0-255 are the uniform ones (block i holds i everywhere), so every pixel costs the same
// two table reads. Mixed blocks repeat a lot and are stored once each (about 3000 of them).
constexpr int kCellShift = 2;
constexpr int kCellSide = 1 << kCellShift;
constexpr int kBlockSize = kCellSide * kCellSide * kCellSide;

// Palette entries that may still be the nearest for some colour of a box.
struct TCandidates {
  int Count = 0;
  uint8_t Index[256];
};

class THalftoneTable {
 public:
  THalftoneTable() : cells_(size_t(1) << (3 * (8 - kCellShift))) {
    const auto& palette = HalftonePalette();
    for (int i = 0; i < 256; ++i) {
      entries_[i][0] = palette[i].R;
      entries_[i][1] = palette[i].G;
      entries_[i][2] = palette[i].B;
    }
    blocks_.resize(256 * kBlockSize);
    for (int i = 0; i < 256; ++i) std::memset(&blocks_[size_t(i) * kBlockSize], i, kBlockSize);
    TCandidates all;
    for (all.Count = 0; all.Count < 256; ++all.Count) all.Index[all.Count] = uint8_t(all.Count);
    FillCells({0, 0, 0}, 256, all);
    for (uint32_t v = 0; v < 256; ++v) {
      redKey_[v] = (v >> kCellShift) << 18 | (v & 3) << 4;
      greenKey_[v] = (v >> kCellShift) << 12 | (v & 3) << 2;
      blueKey_[v] = (v >> kCellShift) << 6 | (v & 3);
    }
  }

  uint8_t Map(uint32_t bgrx) const {
    const uint32_t key =
        blueKey_[bgrx & 0xFF] | greenKey_[(bgrx >> 8) & 0xFF] | redKey_[(bgrx >> 16) & 0xFF];
    return blocks_[size_t(cells_[key >> 6]) * kBlockSize + (key & 63)];
  }

 private:
  using TCorner = std::array<int, 3>;

  // Keeps the candidates that can be nearest somewhere in the box of `side` at `lo`: an entry
  // whose least distance to the box exceeds the greatest distance of the box to another entry
  // never is. Ties survive and the list stays in index order, so on a single colour the first
  // one kept is the answer.
  TCandidates Narrow(const TCorner& lo, int side, const TCandidates& candidates) const {
    int bound = 1 << 30;
    int least[256];
    for (int i = 0; i < candidates.Count; ++i) {
      const auto& entry = entries_[candidates.Index[i]];
      int farthest = 0;
      int nearest = 0;
      for (int axis = 0; axis < 3; ++axis) {
        const int below = entry[axis] - lo[axis];
        const int above = lo[axis] + side - 1 - entry[axis];
        const int far = std::max(std::abs(below), std::abs(above));
        const int near = std::max({0, -below, -above});
        farthest += far * far;
        nearest += near * near;
      }
      bound = std::min(bound, farthest);
      least[i] = nearest;
    }
    TCandidates kept;
    for (int i = 0; i < candidates.Count; ++i)
      if (least[i] <= bound) kept.Index[kept.Count++] = candidates.Index[i];
    return kept;
  }

  void FillCells(const TCorner& lo, int side, const TCandidates& candidates) {
    const auto kept = Narrow(lo, side, candidates);
    if (kept.Count == 1 || side == kCellSide) {
      const uint16_t block = kept.Count == 1 ? kept.Index[0] : MixedBlock(lo, kept);
      for (int r = lo[0]; r < lo[0] + side; r += kCellSide)
        for (int g = lo[1]; g < lo[1] + side; g += kCellSide)
          for (int b = lo[2]; b < lo[2] + side; b += kCellSide) cells_[CellOf(r, g, b)] = block;
      return;
    }
    const int half = side / 2;
    for (int child = 0; child < 8; ++child)
      FillCells({lo[0] + (child >> 2) * half, lo[1] + (child >> 1 & 1) * half,
                 lo[2] + (child & 1) * half},
                half, kept);
  }

  uint16_t MixedBlock(const TCorner& lo, const TCandidates& candidates) {
    // All 64 colours against each candidate in turn; the strict comparison keeps the lowest
    // index on a tie because candidates come in index order.
    int best[kBlockSize];
    int bestDistance[kBlockSize];
    std::fill(std::begin(bestDistance), std::end(bestDistance), 1 << 30);
    for (int i = 0; i < candidates.Count; ++i) {
      const auto& entry = entries_[candidates.Index[i]];
      int square[3][kCellSide];
      for (int axis = 0; axis < 3; ++axis)
        for (int k = 0; k < kCellSide; ++k) {
          const int d = lo[axis] + k - entry[axis];
          square[axis][k] = d * d;
        }
      const int index = candidates.Index[i];
      for (int r = 0; r < kCellSide; ++r)
        for (int g = 0; g < kCellSide; ++g) {
          int* const distances = &bestDistance[(r * kCellSide + g) * kCellSide];
          int* const indices = &best[(r * kCellSide + g) * kCellSide];
          for (int b = 0; b < kCellSide; ++b) {
            const int d = square[0][r] + square[1][g] + square[2][b];
            const bool nearer = d < distances[b];
            distances[b] = nearer ? d : distances[b];
            indices[b] = nearer ? index : indices[b];
          }
        }
    }
    std::string block(kBlockSize, '\0');
    std::copy(std::begin(best), std::end(best), block.begin());
    if (block.find_first_not_of(block[0]) == std::string::npos) return uint8_t(block[0]);
    const auto [it, added] = mixed_.emplace(block, uint16_t(blocks_.size() / kBlockSize));
    if (added) blocks_.insert(blocks_.end(), block.begin(), block.end());
    return it->second;
  }

  static size_t CellOf(int r, int g, int b) {
    return size_t(r >> kCellShift) << 12 | size_t(g >> kCellShift) << 6 | size_t(b >> kCellShift);
  }

  std::array<std::array<int, 3>, 256> entries_;
  // Per channel, its share of the cell number (bits 6 and up) and of the place in the block.
  std::array<uint32_t, 256> redKey_, greenKey_, blueKey_;
  std::vector<uint16_t> cells_;
  std::vector<uint8_t> blocks_;
  std::map<std::string, uint16_t> mixed_;
};

const THalftoneTable& HalftoneTable() {
  static const THalftoneTable table;
  return table;
}

}  // namespace

uint8_t NearestHalftoneIndex(TRgb color) {
  return HalftoneTable().Map(uint32_t(color.R) << 16 | uint32_t(color.G) << 8 | color.B);
}

void MapRowToHalftone(const uint8_t* bgrx, uint8_t* indices, size_t count) {
  const auto& table = HalftoneTable();
  for (size_t i = 0; i < count; ++i, bgrx += 4) {
    uint32_t pixel;
    std::memcpy(&pixel, bgrx, 4);
    indices[i] = table.Map(pixel);
  }
}

}  // namespace quillon
