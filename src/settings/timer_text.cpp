/*
 * Parses Timer field text by choosing a base from its prefix and passing the rest to Digits, which
 * rejects an empty or invalid run of digits. The unsigned result is then reinterpreted as int32_t,
 * so large values come out negative.
 */
#include "settings/timer_text.h"

namespace quillon {

namespace {

std::optional<uint32_t> DigitValue(char c, uint32_t base) {
  uint32_t digit;
  if (c >= '0' && c <= '9')
    digit = uint32_t(c - '0');
  else if (c >= 'a' && c <= 'f')
    digit = uint32_t(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F')
    digit = uint32_t(c - 'A' + 10);
  else
    return std::nullopt;
  // Letters beyond the base are refused, so "1a" fails in decimal.
  if (digit >= base) return std::nullopt;
  return digit;
}

// One or more digits of the base, accumulated with 32-bit wrap-around.
std::optional<uint32_t> Digits(std::string_view text, uint32_t base) {
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    const auto digit = DigitValue(c, base);
    if (!digit) return std::nullopt;
    value = value * base + *digit;
  }
  return value;
}

}  // namespace

std::optional<int32_t> ParseTimerText(std::string_view text) {
  std::optional<uint32_t> value;
  if (text.starts_with('$')) {
    value = Digits(text.substr(1), 16);
  } else if (text.starts_with('+') || text.starts_with('-')) {
    value = Digits(text.substr(1), 10);
    // Negation is done unsigned so that it wraps: "-5" gives 4294967291, which casts back to -5. A
    // lone sign has no digits and fails.
    if (value && text.front() == '-') value = 0u - *value;
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    value = Digits(text.substr(2), 16);
  } else {
    value = Digits(text, 10);
  }
  if (!value) return std::nullopt;
  return int32_t(*value);
}

}  // namespace quillon
