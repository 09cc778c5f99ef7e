#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gif/gif_color_map.h"
#include "gif/gif_types.h"

namespace quillon {

// Folds colour tables into one: unused entries are dropped, duplicates folded, the rest ordered by
// use; at most 256 colours are kept and colours beyond the limit take the kept colour with the
// nearest component sum. Works on use counts alone, so a save can count frames once and map them
// later.
class TColorTableMerge {
 public:
  TColorTableMerge();
  ~TColorTableMerge();

  // One table with how often each of its entries is used (`uses` has one count per entry);
  // returns its number for Mapping. Tables are folded in the order they are added.
  int AddTable(std::span<const TRgb> entries, std::span<const int64_t> uses);
  // Builds the merged table.
  void Run();

  std::span<const TRgb> Colors() const { return {table_.data(), size_t(count_)}; }
  // Old index of table `table` -> index in the merged table; unused entries map to 0.
  const TColorIndexMap& Mapping(int table) const;

 private:
  struct TEntry;
  struct TTable;
  void FoldDuplicates();
  void AssignNewIndices();
  int NearestKept(int sum) const;

  std::vector<std::unique_ptr<TTable>> tables_;
  std::vector<TEntry*> all_;
  std::array<TRgb, 256> table_{};
  int count_ = 0;
};

}  // namespace quillon
