#pragma once

#include <cstdint>
#include <string_view>

namespace quillon {

// The integer a text starts with: an optional sign and the leading decimal digits, wrapping at
// 32 bits; 0 when there are no leading digits ("150abc" is 150).
inline int32_t LeadingInteger(std::string_view text) {
  size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative || (i < text.size() && text[i] == '+')) ++i;
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + uint32_t(text[i] - '0');
  return int32_t(negative ? 0u - value : value);
}

}  // namespace quillon
