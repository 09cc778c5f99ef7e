#pragma once

#include <cstdint>
#include <vector>

#include "gif/frame_source.h"
#include "recording/spool_format.h"

namespace quillon {

// Reads the frames of a spool back, in order, up to its last complete record: a record cut
// short or damaged ends the recording there. The file stays open (and is not taken over) while
// the reader is used. A halftone spool is what the save reads; a full-colour spool gives 4 bytes
// a pixel (blue, green, red, unused) through the same calls.
class TSpoolReader final : public TFrameSource {
 public:
  // Throws std::runtime_error when the file does not start with a spool header.
  explicit TSpoolReader(int fd);

  const TSpoolHeader& Header() const { return header_; }
  int Width() const override { return header_.Width; }
  int Height() const override { return header_.Height; }
  size_t FrameCount() const override { return records_.size(); }
  int BytesPerPixel() const override { return quillon::BytesPerPixel(header_.Kind); }
  void Rewind() override;
  // Throws std::runtime_error when the file changed since it was opened.
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override;
  bool NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) override;

  // The size of the file up to the end of its last complete record.
  uint64_t CompleteSize() const { return completeSize_; }
  // Whether the reading stopped at bytes that are there but do not read as the next record (or
  // cannot be read at all), rather than at the end of the file, where a crash cuts it.
  bool Damaged() const { return damaged_; }

 private:
  struct TEntry {
    TRecordHeader Record;
    uint64_t PayloadOffset = 0;
  };

  // Whether all `size` bytes were read; a read that fails, not one cut by the end of the file,
  // also sets damaged_.
  bool ReadAt(uint64_t offset, size_t size, std::vector<uint8_t>& into);

  int fd_;
  TSpoolHeader header_;
  std::vector<TEntry> records_;
  uint64_t completeSize_ = 0;
  bool damaged_ = false;
  size_t next_ = 0;
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> payload_;
  std::vector<uint8_t> block_;
};

}  // namespace quillon
