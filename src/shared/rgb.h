#pragma once

#include <cstdint>

namespace quillon {

// One palette entry: red, green, blue.
struct TRgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  friend bool operator==(const TRgb&, const TRgb&) = default;
};

// Squared Euclidean distance of two colours, the measure of "nearest" everywhere.
inline int ColorDistance(const TRgb& a, const TRgb& b) {
  const int dr = int(a.r) - b.r;
  const int dg = int(a.g) - b.g;
  const int db = int(a.b) - b.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace quillon
