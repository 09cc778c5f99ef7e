#pragma once

#include <cstdint>
#include <string>

namespace quillon {

// A byte count as the Gifs list shows it: "999 Byte", "1.12 Kb", "1024 Kb", "1.5 Gb". The value
// is rounded to two decimals, ties to even, with trailing zeros dropped.
std::string FormatFileSize(uint64_t size);

}  // namespace quillon
