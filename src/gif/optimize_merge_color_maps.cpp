// Folding every colour table of a document into one global table.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "gif/color_table_merge.h"
#include "gif/gif_optimizer.h"

namespace quillon {

namespace {

// One colour table of the document with the frames that use it and how often they use each entry.
class TTableUse {
 public:
  explicit TTableUse(const TGIFColorMap& table) : table_(table), uses_(size_t(table.Count())) {}

  bool HasFrames() const { return !frames_.empty(); }

  // Counts the frame's pixels; returns whether the frame shows its transparent colour. Indices
  // beyond the table are set to 0 with a warning. A transparent frame that never shows its
  // transparent colour loses its transparency.
  bool CountFrame(TGIFSubImage& frame) {
    if (frame.IsEmpty()) return false;
    frames_.push_back(&frame);
    const std::optional<uint8_t> transparentSlot = frame.TransparentIndex();
    const int transparentIndex = transparentSlot ? int(*transparentSlot) : -1;
    std::array<int64_t, 256> counts{};
    for (uint8_t& pixel : frame.Pixels) {
      if (pixel >= table_.Count() && pixel != transparentIndex) {
        pixel = 0;
        frame.ReportWarning(gif_messages::kColorNotInTable);
      }
      ++counts[pixel];
    }
    const bool showsTransparent = transparentSlot && counts[size_t(transparentIndex)] > 0;
    for (int i = 0; i < table_.Count(); ++i)
      if (i != transparentIndex) uses_[size_t(i)] += counts[size_t(i)];
    if (transparentSlot && !showsTransparent) {
      frame.ControlExtension->UseTransparentIndex(0);
      frame.ControlExtension->MarkTransparent(false);
    }
    return showsTransparent;
  }

  void AddTo(TColorTableMerge& merge) {
    id_ = merge.AddTable(table_.Entries().first(size_t(table_.Count())), uses_);
  }

  // Rewrites the counted frames to the merged table.
  void ApplyMapping(const TColorTableMerge& merge) const {
    const TColorIndexMap& map = merge.Mapping(id_);
    const int shared = merge.TransparentIndex();
    for (TGIFSubImage* frame : frames_) {
      const std::optional<uint8_t> transparent = frame->TransparentIndex();
      if (shared >= 0 && transparent) {
        TColorIndexMap frameMap = map;
        frameMap[*transparent] = uint8_t(shared);
        frame->ControlExtension->UseTransparentIndex(shared);
        for (uint8_t& pixel : frame->Pixels) pixel = frameMap[pixel];
      } else {
        for (uint8_t& pixel : frame->Pixels) pixel = map[pixel];
      }
    }
  }

 private:
  const TGIFColorMap& table_;
  std::vector<int64_t> uses_;
  std::vector<TGIFSubImage*> frames_;
  int id_ = 0;
};

}  // namespace

void MergeColorMaps(TGIFImage& document) {
  // The global table's frames first, then every frame with a table of its own.
  std::vector<std::unique_ptr<TTableUse>> tables;
  bool needsTransparent = false;
  const TGIFColorMap& global = document.Header.GlobalTable;
  if (global.Count() > 0) {
    auto use = std::make_unique<TTableUse>(global);
    for (TGIFSubImage* frame : document.Frames)
      if (!frame->IsEmpty() && frame->LocalTable.Count() == 0)
        needsTransparent |= use->CountFrame(*frame);
    if (use->HasFrames()) tables.push_back(std::move(use));
  }
  for (TGIFSubImage* frame : document.Frames) {
    if (frame->IsEmpty() || frame->LocalTable.Count() == 0) continue;
    auto use = std::make_unique<TTableUse>(frame->LocalTable);
    needsTransparent |= use->CountFrame(*frame);
    tables.push_back(std::move(use));
  }

  TColorTableMerge merge;
  for (const auto& use : tables) use->AddTo(merge);
  merge.Run(needsTransparent);
  for (TGIFSubImage* frame : document.Frames) frame->LocalTable.Reset();
  TGIFGlobalColorMap& globalTable = document.Header.GlobalTable;
  globalTable.LoadRgbTriples(merge.Colors(), int(merge.Colors().size()));
  globalTable.SetSorted(true);
  for (const auto& use : tables) use->ApplyMapping(merge);
}

}  // namespace quillon
