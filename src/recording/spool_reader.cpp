/*
 * Indexes a spool once at construction, then rebuilds its frames one at a time. The constructor
 * walks the records after the header, checking each record header, its index order and its payload
 * checksum, and keeps the offsets of those that pass; the first failure or short read ends the
 * list. NextView rereads each listed payload, unpacks it with zstd and pastes its rectangle into a
 * whole frame kept between calls, so frames come in order from the first, which Rewind restarts.
 */
#include "recording/spool_reader.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

#include "recording/frame_delta.h"

namespace quillon {

namespace {

std::runtime_error ChangedWhileRead() {
  return std::runtime_error("The recording's spool file changed while it was read");
}

}  // namespace

TSpoolReader::TSpoolReader(int fd) : fd_(fd) {
  std::vector<uint8_t> bytes;
  const auto header = ReadAt(0, kSpoolHeaderSize, bytes) ? DecodeSpoolHeader(bytes) : std::nullopt;
  if (!header) throw std::runtime_error("Not a recording's spool file");
  header_ = *header;
  const int pixelBytes = quillon::BytesPerPixel(header_.Kind);
  struct stat info {};
  // Without the file size, no payload can be shown to fit, so the walk stops at the first record,
  // which always has one, and no record is kept.
  if (::fstat(fd_, &info) != 0) damaged_ = true;
  const uint64_t fileSize = damaged_ ? 0 : uint64_t(info.st_size);
  uint64_t offset = kSpoolHeaderSize;
  for (;;) {
    // A read cut short by the end of the file stops the walk without marking the spool damaged.
    if (!ReadAt(offset, kRecordHeaderSize, bytes)) break;
    const auto record = DecodeRecordHeader(bytes, header_);
    // The unpacked size of the rectangle, for example 100 x 50 Color32 pixels is 20000 bytes; it
    // bounds how large the payload may be.
    const size_t rawSize = record ? size_t(record->Changed.Width()) *
                                        size_t(record->Changed.Height()) * size_t(pixelBytes)
                                  : 0;
    // The first frame must cover the whole picture; no payload can exceed zstd's bound.
    if (!record || record->Index != records_.size() ||
        (records_.empty() && record->Changed != TPixelRect{0, 0, Width(), Height()}) ||
        record->PayloadSize > ZSTD_compressBound(rawSize)) {
      damaged_ = true;
      break;
    }
    const uint64_t payloadOffset = offset + kRecordHeaderSize;
    // A payload the file does not hold is cut short: its memory is not asked for, as a damaged
    // size could ask for a gigabyte.
    if (payloadOffset + record->PayloadSize > fileSize) break;
    if (!ReadAt(payloadOffset, record->PayloadSize, payload_)) break;
    if (Crc32(payload_) != record->PayloadCrc) {
      damaged_ = true;
      break;
    }
    records_.push_back({*record, payloadOffset});
    offset = payloadOffset + record->PayloadSize;
  }
  // offset now marks the end of the last record kept, or the end of the header when none was kept.
  completeSize_ = offset;
  payload_ = {};
}

void TSpoolReader::Rewind() {
  next_ = 0;
}

bool TSpoolReader::Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) {
  std::span<const uint8_t> view;
  if (!NextView(view, delayCs)) return false;
  pixels.assign(view.begin(), view.end());
  return true;
}

bool TSpoolReader::NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) {
  if (next_ == records_.size()) return false;
  const TEntry& entry = records_[next_];
  const TPixelRect& changed = entry.Record.Changed;
  const int pixelBytes = quillon::BytesPerPixel(header_.Kind);
  // The first frame covers the whole picture, so starting from zeros loses nothing, and later
  // frames paste over what the earlier ones built.
  if (next_ == 0) frame_.assign(header_.FrameBytes(), 0);
  if (!changed.IsEmpty()) {
    const size_t rawSize = size_t(changed.Width()) * size_t(changed.Height()) * size_t(pixelBytes);
    // The index read this payload once already, so a failed read now means the file changed.
    if (!ReadAt(entry.PayloadOffset, entry.Record.PayloadSize, payload_)) throw ChangedWhileRead();
    // Only grown: a smaller rectangle uses the front.
    block_.resize(std::max(block_.size(), rawSize));
    // rawSize is passed as the capacity, so a payload that unpacks to more fails instead of
    // writing past it.
    const size_t unpacked =
        ZSTD_decompress(block_.data(), rawSize, payload_.data(), payload_.size());
    // Its checksum held, so the file was written so, not damaged since.
    if (ZSTD_isError(unpacked) || unpacked != rawSize)
      throw std::runtime_error("Frame " + std::to_string(next_ + 1) +
                               " of the recording's spool file cannot be unpacked");
    CopyRectIn(block_.data(), changed, header_.Width, pixelBytes, frame_.data());
  }
  pixels = frame_;
  delayCs = entry.Record.DelayCs;
  ++next_;
  return true;
}

bool TSpoolReader::ReadAt(uint64_t offset, size_t size, std::vector<uint8_t>& into) {
  into.resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd_, into.data() + done, size - done, off_t(offset + done));
    // An interrupted read is retried; pread returning 0 means the end of the file.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) damaged_ = true;
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

}  // namespace quillon
