#include "gif/gif_stream.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_exception.h"

namespace quillon {

void TStream::WriteWord(uint16_t value) {
  const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  WriteChecked(bytes, 2);
}

void TStream::WriteLong(uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                            uint8_t(value >> 24)};
  WriteChecked(bytes, 4);
}

void TStream::WriteChecked(const void* data, size_t count) {
  if (Write(data, count) != count) throw GIFException(gif_messages::kStreamWriteError);
}

size_t TMemoryStream::Write(const void* data, size_t count) {
  if (count == 0) return 0;
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, data, count);
  position_ += count;
  return count;
}

size_t TMemoryStream::Read(void* data, size_t count) {
  const size_t n = std::min(count, Remaining());
  if (n > 0) std::memcpy(data, data_.data() + position_, n);
  position_ += n;
  return n;
}

bool TMemoryStream::ReadByte(uint8_t& value) {
  return Read(&value, 1) == 1;
}

void TMemoryStream::Seek(size_t position) {
  position_ = std::min(position, data_.size());
}

}  // namespace quillon
