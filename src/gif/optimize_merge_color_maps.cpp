// Folding every colour table of a document into one global table.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gif/gif_optimizer.h"
#include "gif/optimize_sort.h"

namespace quillon {

namespace {

constexpr int kUnassigned = 256;

// How often one entry of one colour table is used. Counts are 64-bit so that even an endless
// recording cannot overflow them.
struct TUsageEntry {
  int64_t Uses = 0;
  int OldIndex = 0;
  int NewIndex = kUnassigned;
  TGIFRgb Rgb;
  TUsageEntry* Representative = nullptr;  // the entry a duplicate colour was folded into

  uint32_t ColorKey() const { return uint32_t(Rgb.Red) + 256u * Rgb.Green + 65536u * Rgb.Blue; }
  int ComponentSum() const { return int(Rgb.Red) + Rgb.Green + Rgb.Blue; }
};

// The use of one colour table by the frames counted into it.
class THistogram {
 public:
  explicit THistogram(const TGIFColorMap& table) : table_(table), records_(size_t(table.Count())) {
    for (int i = 0; i < table.Count(); ++i) {
      records_[size_t(i)].OldIndex = i;
      records_[size_t(i)].Rgb = table[i];
      entries_.push_back(&records_[size_t(i)]);
    }
  }

  bool HasFrames() const { return !frames_.empty(); }

  // Counts the frame's pixels; returns whether the frame shows its transparent colour. Indices
  // beyond the table are set to 0 with a warning. A transparent frame that never shows its
  // transparent colour loses its transparency.
  bool CountFrame(TGIFSubImage& frame) {
    if (frame.IsEmpty()) return false;
    frames_.push_back(&frame);
    const bool transparent = frame.HasTransparency && frame.ControlExtension;
    const int transparentIndex = transparent ? frame.ControlExtension->TransparentIndex() : -1;
    std::array<int64_t, 256> counts{};
    for (uint8_t& pixel : frame.Pixels) {
      if (pixel >= table_.Count() && pixel != transparentIndex) {
        pixel = 0;
        frame.ReportWarning(gif_messages::kColorNotInTable);
      }
      ++counts[pixel];
    }
    const bool showsTransparent = transparent && counts[size_t(transparentIndex)] > 0;
    for (int i = 0; i < table_.Count(); ++i)
      if (i != transparentIndex) records_[size_t(i)].Uses += counts[size_t(i)];
    if (transparent && !showsTransparent) {
      frame.ControlExtension->UseTransparentIndex(0);
      frame.ControlExtension->MarkTransparent(false);
    }
    return showsTransparent;
  }

  // Sorts the entries by use and drops the unused ones; the rest join `all`.
  void DropUnused(std::vector<TUsageEntry*>& all) {
    if (entries_.empty()) return;
    SortDescending(entries_.data(), 0, int(entries_.size()) - 1,
                   [](const TUsageEntry* e) { return e->Uses; });
    auto firstUnused = std::find_if(entries_.begin(), entries_.end(),
                                    [](const TUsageEntry* e) { return e->Uses == 0; });
    entries_.erase(firstUnused, entries_.end());
    all.insert(all.end(), entries_.begin(), entries_.end());
  }

  // Rewrites the counted frames to the new table.
  void ApplyMapping(bool needsTransparent, uint8_t sharedTransparentIndex) const {
    std::array<uint8_t, 256> map{};
    for (const TUsageEntry* entry : entries_)
      map[size_t(entry->OldIndex)] = uint8_t(entry->NewIndex);
    for (TGIFSubImage* frame : frames_) {
      if (needsTransparent && frame->HasTransparency && frame->ControlExtension) {
        std::array<uint8_t, 256> frameMap = map;
        frameMap[frame->ControlExtension->TransparentIndex()] = sharedTransparentIndex;
        frame->ControlExtension->UseTransparentIndex(sharedTransparentIndex);
        for (uint8_t& pixel : frame->Pixels) pixel = frameMap[pixel];
      } else {
        for (uint8_t& pixel : frame->Pixels) pixel = map[pixel];
      }
    }
  }

 private:
  const TGIFColorMap& table_;
  std::vector<TUsageEntry> records_;
  std::vector<TUsageEntry*> entries_;
  std::vector<TGIFSubImage*> frames_;
};

// Lives for one MergeColorMaps call.
class TColorMapOptimizer {
 public:
  explicit TColorMapOptimizer(TGIFImage& document) : document_(document) {}

  void Run() {
    CountTables();
    for (const auto& histogram : Histograms) histogram->DropUnused(AllEntries);
    FoldDuplicates();
    AssignNewIndices();
    if (NeedsTransparent) {
      SharedTransparentIndex = uint8_t(NewCount);
      NewTable[size_t(NewCount)] = TGIFRgb{0, 0, 0};
      ++NewCount;
    }
    for (TGIFSubImage* frame : document_.Frames) frame->LocalTable.Reset();
    TGIFGlobalColorMap& global = document_.Header.GlobalTable;
    global.LoadRgbTriples(NewTable, NewCount);
    global.SetSorted(true);
    for (const auto& histogram : Histograms)
      histogram->ApplyMapping(NeedsTransparent, SharedTransparentIndex);
  }

 private:
  void CountTables() {
    const TGIFColorMap& global = document_.Header.GlobalTable;
    if (global.Count() > 0) {
      auto histogram = std::make_unique<THistogram>(global);
      for (TGIFSubImage* frame : document_.Frames)
        if (!frame->IsEmpty() && frame->LocalTable.Count() == 0)
          NeedsTransparent |= histogram->CountFrame(*frame);
      if (histogram->HasFrames()) Histograms.push_back(std::move(histogram));
    }
    for (TGIFSubImage* frame : document_.Frames) {
      if (frame->IsEmpty() || frame->LocalTable.Count() == 0) continue;
      auto histogram = std::make_unique<THistogram>(frame->LocalTable);
      NeedsTransparent |= histogram->CountFrame(*frame);
      Histograms.push_back(std::move(histogram));
    }
  }

  // Entries of the same colour give their uses to one representative.
  void FoldDuplicates() {
    if (AllEntries.size() < 2) return;
    SortDescending(AllEntries.data(), 0, int(AllEntries.size()) - 1,
                   [](const TUsageEntry* e) { return e->ColorKey(); });
    TUsageEntry* representative = AllEntries[0];
    for (size_t i = 1; i < AllEntries.size(); ++i) {
      TUsageEntry* entry = AllEntries[i];
      if (entry->ColorKey() == representative->ColorKey()) {
        representative->Uses += entry->Uses;
        entry->Uses = 0;
        entry->Representative = representative;
      } else {
        representative = entry;
      }
    }
  }

  void AssignNewIndices() {
    if (!AllEntries.empty())
      SortDescending(AllEntries.data(), 0, int(AllEntries.size()) - 1,
                     [](const TUsageEntry* e) { return e->Uses; });
    const int limit = NeedsTransparent ? 255 : 256;
    const int total = int(AllEntries.size());
    NewCount = 0;
    while (NewCount < total && NewCount < limit && AllEntries[size_t(NewCount)]->Uses != 0) {
      TUsageEntry* entry = AllEntries[size_t(NewCount)];
      entry->NewIndex = NewCount;
      NewTable[size_t(NewCount)] = entry->Rgb;
      ++NewCount;
    }
    // Representatives come before their duplicates here, as only duplicates have no uses.
    for (int i = NewCount; i < total; ++i) {
      TUsageEntry* entry = AllEntries[size_t(i)];
      entry->NewIndex = entry->Uses == 0 && entry->Representative
                            ? entry->Representative->NewIndex
                            : NearestKept(entry->ComponentSum());
    }
  }

  // The kept entry with the nearest component sum, the first one on a tie.
  int NearestKept(int sum) const {
    int best = 765, bestIndex = 0;
    for (int j = 0; j < NewCount; ++j) {
      const TGIFRgb& kept = NewTable[size_t(j)];
      const int distance = std::abs(int(kept.Red) + kept.Green + kept.Blue - sum);
      if (distance < best) {
        best = distance;
        bestIndex = j;
      }
    }
    return bestIndex;
  }

  TGIFImage& document_;
  std::vector<std::unique_ptr<THistogram>> Histograms;
  std::vector<TUsageEntry*> AllEntries;
  std::array<TGIFRgb, 256> NewTable{};
  int NewCount = 0;
  bool NeedsTransparent = false;
  uint8_t SharedTransparentIndex = 0;
};

}  // namespace

void MergeColorMaps(TGIFImage& document) {
  TColorMapOptimizer(document).Run();
}

}  // namespace quillon
