/*
 * Writes multi-byte values lowest byte first and turns any short write into a GIFException. The
 * memory stream appends every byte, so it never comes up short.
 */
#include "gif/gif_stream.h"

#include "gif/gif_exception.h"

namespace quillon {

void TStream::WriteWord(uint16_t value) {
  // For 0x1234 the bytes go out as 0x34 and then 0x12, the order GIF fields use.
  const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  WriteChecked(bytes, 2);
}

void TStream::WriteLong(uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                            uint8_t(value >> 24)};
  WriteChecked(bytes, 4);
}

void TStream::WriteChecked(const void* data, size_t count) {
  if (Write(data, count) != count) throw GIFException(TGifErrorKind::StreamWrite);
}

size_t TMemoryStream::Write(const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  data_.insert(data_.end(), bytes, bytes + count);
  return count;
}

}  // namespace quillon
