/*
 * Keeps a colour table as a vector of TRgb: its size is the room allocated, and count_ of its
 * entries are in use. Reserve grows the room in steps. Appending, removing and loading keep count_
 * at 256 or below and clear the sorted mark, while CopyFrom takes the source's mark. SaveToStream
 * writes the table padded to the power-of-two size a GIF flag byte announces.
 */
#include "gif/gif_color_map.h"

#include <algorithm>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"

namespace quillon {

void TGIFColorMap::Reset() {
  entries_ = {};
  count_ = 0;
  sorted_ = false;
}

void TGIFColorMap::Reserve(int n) {
  // The room never shrinks here, and content already present is kept.
  if (n < Allocated()) return;
  // For example, n = 10 gives 16, n = 40 gives (40 + 31) / 32 * 32 = 64, and n = 250 gives 256.
  const int size = n <= 16 ? 16 : std::min((n + 31) / 32 * 32, kMaxColors);
  entries_.resize(size_t(size));
}

int TGIFColorMap::AppendColor(TGIFColor color) {
  if (count_ >= kMaxColors) throw GIFException(TGifErrorKind::ColorTableOverflow);
  if (count_ >= Allocated()) Reserve(count_ + 1);
  // The check above stops appends past 256, and Reserve leaves room for at least count_ + 1
  // entries.
  entries_[size_t(count_)] = RgbOfGIFColor(color);
  sorted_ = false;
  return count_++;
}

int TGIFColorMap::FindColor(TGIFColor color) const {
  const TRgb wanted = RgbOfGIFColor(color);
  if (sorted_) {
    for (int i = 0; i < count_; ++i)
      if (entries_[size_t(i)] == wanted) return i;
  } else {
    for (int i = count_ - 1; i >= 0; --i)
      if (entries_[size_t(i)] == wanted) return i;
  }
  return -1;
}

int TGIFColorMap::EnsureColor(TGIFColor color) {
  const int index = FindColor(color);
  return index >= 0 ? index : AppendColor(color);
}

void TGIFColorMap::RemoveAt(int index) {
  if (index < 0 || index >= count_) throw GIFException(TGifErrorKind::InvalidColorIndex);
  // Later entries shift down one place; the last used slot keeps a stale copy, which now lies
  // beyond count_.
  std::copy(entries_.begin() + index + 1, entries_.begin() + count_, entries_.begin() + index);
  --count_;
  sorted_ = false;
}

int TGIFColorMap::IndexBits() const {
  if (count_ == 0) return 0;
  int bits = 1;
  while ((1 << bits) < count_) ++bits;
  return bits;
}

void TGIFColorMap::LoadRgbQuads(const uint8_t* records, int n) {
  Reset();
  if (n <= 0) return;
  // Records beyond 256 are ignored; `records` must hold 4 * n bytes.
  n = std::min(n, kMaxColors);
  Reserve(n);
  for (int i = 0; i < n; ++i) {
    const uint8_t* quad = records + 4 * i;
    // The quad's blue, green, red order is reversed into the entry.
    entries_[size_t(i)] = {quad[2], quad[1], quad[0]};
  }
  count_ = n;
}

void TGIFColorMap::LoadPalette(std::span<const TRgb> palette) {
  Reset();
  const int n = std::min(int(palette.size()), kMaxColors);
  if (n == 0) return;
  Reserve(n);
  std::copy_n(palette.begin(), n, entries_.begin());
  count_ = n;
}

void TGIFColorMap::CopyFrom(const TGIFColorMap& table) {
  if (&table == this) return;
  Reset();
  entries_ = table.entries_;
  count_ = table.count_;
  sorted_ = table.sorted_;
}

void TGIFColorMap::SaveToStream(TStream& stream) const {
  if (count_ == 0) return;
  stream.WriteChecked(entries_.data(), size_t(count_) * sizeof(TRgb));
  // Padding up to the table size the flags announce.
  const TRgb black;
  // For example, 5 entries give IndexBits 3, so three black entries pad the table to 8.
  for (int i = count_; i < (1 << IndexBits()); ++i) stream.WriteChecked(&black, sizeof black);
}

void TGIFColorMap::ReportWarning(const std::string& message) const {
  // Without a document, the warning is dropped.
  if (TGIFImage* document = Document()) document->ReportWarning(message);
}

TGIFImage* TGIFGlobalColorMap::Document() const {
  return header_.Document();
}

TGIFImage* TGIFLocalColorMap::Document() const {
  return frame_.Document();
}

}  // namespace quillon
