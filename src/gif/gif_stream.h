#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

// A byte sink the codec writes a GIF into.
class TStream {
 public:
  virtual ~TStream() = default;
  // Writes up to `count` bytes and returns how many were taken.
  virtual size_t Write(const void* data, size_t count) = 0;

  // These fail with "Stream write error" when the sink takes fewer bytes than given.
  void WriteByte(uint8_t value) { WriteChecked(&value, 1); }
  void WriteWord(uint16_t value);  // little-endian
  void WriteLong(uint32_t value);  // little-endian
  void WriteChecked(const void* data, size_t count);
};

// A growable in-memory stream that can also be read back and repositioned.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}

  // Writes at the current position, growing the data when needed.
  size_t Write(const void* data, size_t count) override;
  // Reads up to `count` bytes from the current position; returns how many were read.
  size_t Read(void* data, size_t count);
  // One byte, or false at the end of the data.
  bool ReadByte(uint8_t& value);

  size_t Position() const { return position_; }
  // Positions beyond the end are clamped to the end.
  void Seek(size_t position);
  size_t Size() const { return data_.size(); }
  size_t Remaining() const { return data_.size() - position_; }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  size_t position_ = 0;
};

}  // namespace quillon
