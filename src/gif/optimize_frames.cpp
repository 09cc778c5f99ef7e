// The per-frame steps of the animation optimiser: merging a frame with the one it is drawn over,
// and cropping transparent borders.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "gif/gif_optimizer.h"

namespace quillon {

namespace {

// Keys under which two pixels show the same colour: the colour itself for entries of the table,
// and a value no colour has for indices beyond it (equal only for the same index of the same
// table).
std::array<uint32_t, 256> ColorKeys(const TGIFColorMap& table, uint32_t outsideTag) {
  std::array<uint32_t, 256> keys{};
  for (int i = 0; i < 256; ++i)
    keys[size_t(i)] = i < table.Count() ? table.ColorAt(i) : outsideTag | uint32_t(i);
  return keys;
}

}  // namespace

// Appends a black entry to a local table; without one, reuses the transparent index of another
// frame on the global table, or appends black there. The frame must belong to a document.
int AcquireTransparentIndex(TGIFSubImage& frame) {
  if (frame.LocalTable.Count() > 0) return frame.LocalTable.AppendColor(MakeGIFColor(0, 0, 0));
  TGIFImage& document = *frame.Document();
  for (const TGIFSubImage* other : document.Frames)
    if (other != &frame && other->LocalTable.Count() == 0)
      if (const std::optional<uint8_t> shared = other->TransparentIndex()) return *shared;
  return document.Header.GlobalTable.AppendColor(MakeGIFColor(0, 0, 0));
}

void MergeWithPrevious(TGIFSubImage& frame, const TGIFSubImage* previous) {
  // A previous frame that is disposed of leaves nothing underneath to match.
  if (frame.IsEmpty() || !previous || previous->IsEmpty() || IsDisposedOf(previous->Disposal()))
    return;
  const TPixelRect overlap = Intersection(frame.Bounds(), previous->Bounds());
  if (overlap.IsEmpty()) return;

  const std::optional<uint8_t> ownTransparent = frame.TransparentIndex();
  int target = ownTransparent ? *ownTransparent : -1;
  // Without its own transparent index the frame needs a new entry, so an empty or full table ends
  // the merge.
  if (!ownTransparent) {
    const TGIFColorMap& table = frame.EffectiveColorMap();
    if (table.Count() == 0 || table.Count() >= TGIFColorMap::kMaxColors) return;
  }
  const std::optional<uint8_t> underTransparent = previous->TransparentIndex();
  const int previousTransparent = underTransparent ? int(*underTransparent) : -1;
  const TGIFColorMap& frameTable = frame.EffectiveColorMap();
  const TGIFColorMap& previousTable = previous->EffectiveColorMap();
  const bool sameTable = &frameTable == &previousTable;
  const std::array<uint32_t, 256> frameKeys = ColorKeys(frameTable, 0x1000000u);
  // Different tags keep indices beyond the two tables from matching each other.
  const std::array<uint32_t, 256> previousKeys =
      sameTable ? frameKeys : ColorKeys(previousTable, 0x2000000u);

  const int width = overlap.Width();
  for (int y = overlap.Top; y < overlap.Bottom; ++y) {
    // Offsets are taken from each frame's own origin: a frame at left 10 with an overlap at left
    // 15 starts 5 pixels into its row.
    uint8_t* row = frame.Pixels.data() + size_t(y - frame.Top()) * size_t(frame.Width()) +
                   size_t(overlap.Left - frame.Left());
    const uint8_t* under = previous->Pixels.data() +
                           size_t(y - previous->Top()) * size_t(previous->Width()) +
                           size_t(overlap.Left - previous->Left());
    for (int x = 0; x < width; ++x) {
      // Pixels already transparent stay, and a transparent pixel underneath shows nothing to
      // match.
      if (row[x] == target || under[x] == previousTransparent) continue;
      // Only a pixel showing the same colour as the one beneath it is redundant.
      if (frameKeys[row[x]] != previousKeys[under[x]]) continue;
      // The index is acquired on the first match only, so a frame without matches gains no table
      // entry.
      if (target < 0) target = AcquireTransparentIndex(frame);
      row[x] = uint8_t(target);
    }
  }

  // A newly acquired index must still be switched on in the control extension.
  if (!ownTransparent && target >= 0) {
    if (!frame.ControlExtension)
      frame.ExtList.Append(std::make_unique<TGIFGraphicControlExtension>(frame));
    frame.ControlExtension->MarkTransparent(true);
    frame.ControlExtension->UseTransparentIndex(target);
  }
}

void CropTransparentBorder(TGIFSubImage& frame) {
  const std::optional<uint8_t> transparent = frame.TransparentIndex();
  if (frame.IsEmpty() || !transparent) return;
  const uint8_t t = *transparent;
  const int width = frame.Width(), height = frame.Height();

  // One pass over the rows finds the opaque columns and rows at once.
  int left = width, right = -1, top = -1, bottom = -1;
  // Rows that are wholly transparent are skipped; the others widen the opaque column range and set
  // the first and last opaque rows.
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = frame.Pixels.data() + size_t(y) * size_t(width);
    int first = 0;
    while (first < width && row[first] == t) ++first;
    if (first == width) continue;
    int last = width - 1;
    while (row[last] == t) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    if (top < 0) top = y;
    bottom = y;
  }
  // No opaque pixel at all leaves nothing to keep.
  if (top < 0) {
    frame.Reset();
    return;
  }
  // Example: width 10 with opaque columns 2 to 6 gives a new width of 5.
  const int newWidth = right - left + 1, newHeight = bottom - top + 1;
  if (newWidth == width && newHeight == height) return;
  std::vector<uint8_t> block(size_t(newWidth) * size_t(newHeight));
  for (int y = 0; y < newHeight; ++y)
    std::memcpy(block.data() + size_t(y) * size_t(newWidth),
                frame.Pixels.data() + size_t(top + y) * size_t(width) + size_t(left),
                size_t(newWidth));
  frame.Pixels = std::move(block);
  // The origin moves by the cropped margins, so the kept pixels stay in place on screen.
  frame.Descriptor.Left = uint16_t(frame.Left() + left);
  frame.Descriptor.Top = uint16_t(frame.Top() + top);
  frame.Descriptor.Width = uint16_t(newWidth);
  frame.Descriptor.Height = uint16_t(newHeight);
}

}  // namespace quillon
