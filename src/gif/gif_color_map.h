#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gif/gif_stream.h"
#include "gif/gif_types.h"
#include "shared/rgb.h"

namespace quillon {

class TGIFImage;
class TGIFHeader;
class TGIFSubImage;

// A mapping of every old colour index to its new one.
using TColorIndexMap = std::array<uint8_t, 256>;

// A colour table of at most 256 entries. Sorted marks a table ordered by decreasing use (the GIF
// sort flag when written).
class TGIFColorMap {
 public:
  static constexpr int kMaxColors = 256;

  TGIFColorMap() = default;
  virtual ~TGIFColorMap() = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;

  int Count() const { return count_; }
  int Allocated() const { return int(entries_.size()); }
  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted) { sorted_ = sorted; }
  // Entries 0..Allocated-1; those from Count on are unused.
  std::span<TRgb> Entries() { return entries_; }
  std::span<const TRgb> Entries() const { return entries_; }
  const TRgb& operator[](int index) const { return entries_.at(size_t(index)); }
  TRgb& operator[](int index) { return entries_.at(size_t(index)); }
  TGIFColor ColorAt(int index) const { return GIFColorOf((*this)[index]); }

  void Reset();
  // Room for n entries: 16 for up to 16, else n rounded up to 32, at most 256; keeps the content.
  void Reserve(int n);
  // Fails with "Color table overflow" when 256 entries are in use.
  int AppendColor(TGIFColor color);
  // Index of the colour or -1: the lowest match when Sorted, else the highest.
  int FindColor(TGIFColor color) const;
  int EnsureColor(TGIFColor color);
  // Fails with "Invalid color index" outside 0..Count-1.
  void RemoveAt(int index);
  // Bits an index into this table needs: 0 when empty, else 1..8.
  int IndexBits() const;

  // 4-byte records stored as blue, green, red, unused.
  void LoadRgbQuads(const uint8_t* records, int n);
  // The entries of `palette`, up to the most a table holds.
  void LoadPalette(std::span<const TRgb> palette);
  void CopyFrom(const TGIFColorMap& table);

  // Writes the entries padded with black to 2^IndexBits entries; nothing when empty.
  void SaveToStream(TStream& stream) const;

  // The document the table belongs to, or none.
  virtual TGIFImage* Document() const = 0;
  void ReportWarning(const std::string& message) const;

 private:
  std::vector<TRgb> entries_;
  int count_ = 0;
  bool sorted_ = false;
};

// The document's table, held by its header.
class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFHeader& header) : header_(header) {}
  TGIFHeader& Header() const { return header_; }
  TGIFImage* Document() const override;

 private:
  TGIFHeader& header_;
};

// A frame's own table.
class TGIFLocalColorMap : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFSubImage& frame) : frame_(frame) {}
  TGIFSubImage& Frame() const { return frame_; }
  TGIFImage* Document() const override;

 private:
  TGIFSubImage& frame_;
};

}  // namespace quillon
