// Folding colour tables into one by use.

#include "gif/color_table_merge.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace quillon {

namespace {

constexpr int kUnassigned = 256;

// A quicksort into descending key order. Equal keys end up in the order this exact procedure
// leaves them, which decides the order of ties in the written table: std::sort would not keep
// the files the same from one library to the next.
template <class Item, class KeyOf>
void SortDescending(Item* items, int lo, int hi, const KeyOf& keyOf) {
  if (lo >= hi) return;
  int i;
  do {
    i = lo;
    int j = hi;
    const auto pivot = keyOf(items[(lo + hi) / 2]);
    do {
      while (keyOf(items[i]) > pivot) ++i;
      while (pivot > keyOf(items[j])) --j;
      if (i <= j) {
        std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) SortDescending(items, lo, j, keyOf);
    lo = i;
  } while (i < hi);
}

}  // namespace

// How often one entry of one table is used. Counts are 64-bit so that even an endless recording
// cannot overflow them.
struct TColorTableMerge::TEntry {
  int64_t Uses = 0;
  int OldIndex = 0;
  int NewIndex = kUnassigned;
  TRgb Rgb;
  TEntry* Representative = nullptr;  // the entry a duplicate colour was folded into

  uint32_t ColorKey() const { return uint32_t(Rgb.R) + 256u * Rgb.G + 65536u * Rgb.B; }
  int ComponentSum() const { return int(Rgb.R) + Rgb.G + Rgb.B; }
};

struct TColorTableMerge::TTable {
  std::vector<TEntry> Used;  // sorted by use, unused ones dropped
  TColorIndexMap Map{};
};

TColorTableMerge::TColorTableMerge() = default;
TColorTableMerge::~TColorTableMerge() = default;

int TColorTableMerge::AddTable(std::span<const TRgb> entries, std::span<const int64_t> uses) {
  // Sorted whole, unused entries included, as the order of ties depends on them; only the used
  // ones are kept, so a long recording keeps little per frame.
  std::vector<TEntry> sorted(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    sorted[i].OldIndex = int(i);
    sorted[i].Rgb = entries[i];
    sorted[i].Uses = i < uses.size() ? uses[i] : 0;
  }
  if (!sorted.empty())
    SortDescending(sorted.data(), 0, int(sorted.size()) - 1,
                   [](const TEntry& e) { return e.Uses; });
  const auto firstUnused =
      std::find_if(sorted.begin(), sorted.end(), [](const TEntry& e) { return e.Uses == 0; });
  auto table = std::make_unique<TTable>();
  table->Used.assign(sorted.begin(), firstUnused);
  for (TEntry& entry : table->Used) all_.push_back(&entry);
  tables_.push_back(std::move(table));
  return int(tables_.size()) - 1;
}

void TColorTableMerge::Run() {
  FoldDuplicates();
  AssignNewIndices();
  for (const auto& table : tables_)
    for (const TEntry& entry : table->Used)
      table->Map[size_t(entry.OldIndex)] = uint8_t(entry.NewIndex);
}

const TColorIndexMap& TColorTableMerge::Mapping(int table) const {
  return tables_.at(size_t(table))->Map;
}

// Entries of the same colour give their uses to one representative.
void TColorTableMerge::FoldDuplicates() {
  if (all_.size() < 2) return;
  SortDescending(all_.data(), 0, int(all_.size()) - 1,
                 [](const TEntry* e) { return e->ColorKey(); });
  TEntry* representative = all_[0];
  for (size_t i = 1; i < all_.size(); ++i) {
    TEntry* entry = all_[i];
    if (entry->ColorKey() == representative->ColorKey()) {
      representative->Uses += entry->Uses;
      entry->Uses = 0;
      entry->Representative = representative;
    } else {
      representative = entry;
    }
  }
}

void TColorTableMerge::AssignNewIndices() {
  if (!all_.empty())
    SortDescending(all_.data(), 0, int(all_.size()) - 1, [](const TEntry* e) { return e->Uses; });
  const int total = int(all_.size());
  count_ = 0;
  while (count_ < total && count_ < int(table_.size()) && all_[size_t(count_)]->Uses != 0) {
    TEntry* entry = all_[size_t(count_)];
    entry->NewIndex = count_;
    table_[size_t(count_)] = entry->Rgb;
    ++count_;
  }
  // Representatives come before their duplicates here, as only duplicates have no uses.
  for (int i = count_; i < total; ++i) {
    TEntry* entry = all_[size_t(i)];
    entry->NewIndex = entry->Uses == 0 && entry->Representative
                          ? entry->Representative->NewIndex
                          : NearestKept(entry->ComponentSum());
  }
}

// The kept entry with the nearest component sum, the first one on a tie.
int TColorTableMerge::NearestKept(int sum) const {
  int best = 765, bestIndex = 0;
  for (int j = 0; j < count_; ++j) {
    const TRgb& kept = table_[size_t(j)];
    const int distance = std::abs(int(kept.R) + kept.G + kept.B - sum);
    if (distance < best) {
      best = distance;
      bestIndex = j;
    }
  }
  return bestIndex;
}

}  // namespace quillon
