#pragma once

#include <utility>

namespace quillon {

// The one sort of the optimiser: a quicksort into descending key order. Equal keys end up in
// the order this exact procedure leaves them, which decides the order of ties in the written
// colour tables, so it is not interchangeable with std::sort.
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

}  // namespace quillon
