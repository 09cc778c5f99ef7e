#include "library/file_size.h"

#include <cmath>

namespace quillon {

std::string FormatFileSize(uint64_t size) {
  struct Unit {
    uint64_t Bytes;
    const char* Suffix;
  };
  static constexpr Unit kUnits[] = {{1073741824, " Gb"}, {1048576, " Mb"}, {1024, " Kb"}};
  for (const Unit& unit : kUnits) {
    if (size / unit.Bytes < 1) continue;
    // nearbyint rounds in the default mode, ties to even. The hundredths are printed from the
    // integer so no floating-point formatting can add digits.
    const double hundredths = std::nearbyint(double(size) / double(unit.Bytes) * 100.0);
    const uint64_t n = uint64_t(hundredths);
    std::string text = std::to_string(n / 100);
    const unsigned fraction = unsigned(n % 100);
    if (fraction != 0) {
      text += '.';
      text += char('0' + fraction / 10);
      if (fraction % 10 != 0) text += char('0' + fraction % 10);
    }
    return text + unit.Suffix;
  }
  return std::to_string(size) + " Byte";
}

}  // namespace quillon
