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

// A growable in-memory stream: what is written is appended.
class TMemoryStream : public TStream {
 public:
  size_t Write(const void* data, size_t count) override;
  size_t Size() const { return data_.size(); }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

}  // namespace quillon
