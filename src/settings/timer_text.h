#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillon {

// The value of a Timer field text, or nullopt when the text is not an integer. Accepted forms, in
// any letter case: "$" and hexadecimal digits; "+" or "-" and decimal digits; "0x" and hexadecimal
// digits; decimal digits. Digits accumulate in 32 bits and wrap on overflow.
std::optional<int32_t> ParseTimerText(std::string_view text);

}  // namespace quillon
