#pragma once

#include <cstdint>

namespace quillon {

// One palette entry: red, green, blue.
struct TRgb {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;

  friend bool operator==(const TRgb&, const TRgb&) = default;
};

// Squared Euclidean distance of two colours, the measure of "nearest" everywhere.
inline int ColorDistance(const TRgb& a, const TRgb& b) {
  const int dr = int(a.R) - b.R;
  const int dg = int(a.G) - b.G;
  const int db = int(a.B) - b.B;
  return dr * dr + dg * dg + db * db;
}

}  // namespace quillon
