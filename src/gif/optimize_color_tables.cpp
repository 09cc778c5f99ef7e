// Ordering one colour table by how often its entries are used.

#include <optional>
#include <vector>

#include "gif/gif_color_map.h"
#include "gif/gif_image.h"
#include "gif/optimize_sort.h"

namespace quillon {

// Counts how often each entry is used over every frame that uses this table, with each usage
// carrying its entry's index so the order survives sorting.
std::vector<TColorUsage> TGIFColorMap::CountUsage() const {
  std::vector<TColorUsage> usage(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) usage[size_t(i)].Index = i;
  // Counted in 256 slots so that a pixel beyond the table needs no test in the loop.
  std::vector<int64_t> counts(kMaxColors, 0);
  for (const TGIFSubImage* frame : UsingFrames())
    for (const uint8_t pixel : frame->Pixels) ++counts[pixel];
  for (int i = 0; i < Count(); ++i) usage[size_t(i)].Uses = counts[size_t(i)];
  return usage;
}

void TGIFColorMap::RemapPixels(const TColorIndexMap& map) {
  for (TGIFSubImage* frame : UsingFrames()) {
    for (uint8_t& pixel : frame->Pixels) pixel = map[pixel];
    // The transparent index follows its colour to the new position.
    if (const std::optional<uint8_t> transparent = frame->TransparentIndex())
      frame->ControlExtension->UseTransparentIndex(map[*transparent]);
  }
}

bool TGIFColorMap::SortByUsage() {
  // Returns false without sorting for tables of at most one entry and for a global table of a
  // document that is missing or empty.
  if (Count() <= 1) return false;
  const TGIFImage* document = Document();
  if (dynamic_cast<const TGIFGlobalColorMap*>(this) && (!document || document->IsEmpty()))
    return false;
  SetSorted(true);

  std::vector<TColorUsage> usage = CountUsage();
  SortDescending(usage.data(), 0, Count() - 1, [](const TColorUsage& u) { return u.Uses; });
  bool inOrder = true;
  // Unchanged order needs no remapping.
  for (int k = 0; k < Count() && inOrder; ++k) inOrder = usage[size_t(k)].Index == k;
  if (inOrder) return true;

  // Indices beyond the table keep their value.
  TColorIndexMap map;
  for (int i = 0; i < kMaxColors; ++i) map[size_t(i)] = uint8_t(i);
  // Example: sorted indices 2, 0, 1 give map[2] = 0, map[0] = 1 and map[1] = 2.
  for (int k = 0; k < Count(); ++k) map[size_t(usage[size_t(k)].Index)] = uint8_t(k);
  RemapPixels(map);

  std::vector<TGIFRgb> sorted(static_cast<size_t>(Count()));
  // Each old entry moves to its new position.
  for (int i = 0; i < Count(); ++i) sorted[map[size_t(i)]] = Entries()[size_t(i)];
  int used = Count();
  // After the descending sort, the first unused entry ends the used run.
  for (int k = 0; k < Count(); ++k)
    if (usage[size_t(k)].Uses == 0) {
      used = k;
      break;
    }
  LoadRgbTriples(sorted, used);
  SetSorted(true);
  return true;
}

}  // namespace quillon
