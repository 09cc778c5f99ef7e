/*
 * Turns the text of edit options into the values of an edit plan: frame points, stretches, speeds,
 * keep-every counts and crop rectangles. Each parser accepts only a text that is a number from end
 * to end, through Number and Count, and throws std::invalid_argument with a message quoting the
 * text otherwise.
 */
#include "edit/edit_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace quillon {

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The whole text as a number, or nothing.
template <typename T>
std::optional<T> Number(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // Trailing characters are rejected, so "12a" fails; std::from_chars also rejects a leading '+'
  // or whitespace.
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

// A whole number from 0 to `most`.
std::optional<int64_t> Count(const std::string& text, int64_t most) {
  const std::optional<int64_t> value = Number<int64_t>(text);
  // Values outside 0 to most count as no number, so callers see one failure for both cases.
  if (!value || *value < 0 || *value > most) return std::nullopt;
  return value;
}

}  // namespace

TFramePoint ParseFramePoint(const std::string& text) {
  const std::string bad = "'" + text + "' is neither a frame number nor a time such as 1.5s";
  // "ms" is tried before "s", because "250ms" also ends in "s" and would leave "250m", which fails
  // to parse; "1.5s" gives 1500 ms.
  for (const auto& [unit, ms] : {std::pair{"ms", 1.0}, std::pair{"s", 1000.0}}) {
    if (!EndsWith(text, unit)) continue;
    const std::optional<double> value = Number<double>(text.substr(0, text.size() - strlen(unit)));
    // The !(>= 0) test also rejects NaN, and an infinity fails the cap of int32 max milliseconds.
    if (!value || !(*value >= 0) || *value * ms > double(std::numeric_limits<int32_t>::max()))
      throw std::invalid_argument(bad);
    // Rounded to whole milliseconds, so "0.0004s" becomes 0.
    return {true, std::llround(*value * ms)};
  }
  const std::optional<int64_t> frame = Count(text, std::numeric_limits<int32_t>::max());
  if (!frame) throw std::invalid_argument(bad);
  return {false, *frame};
}

std::pair<TFramePoint, TFramePoint> ParseFrameStretch(const std::string& text) {
  // Split at the first dash, so "12-30" gives frames 12 and 30; a text starting with a dash leaves
  // an empty FROM, which fails.
  const size_t dash = text.find('-');
  if (dash == std::string::npos)
    throw std::invalid_argument("'" + text + "' is not a stretch FROM-TO such as 12-30 or 1s-2.5s");
  return {ParseFramePoint(text.substr(0, dash)), ParseFramePoint(text.substr(dash + 1))};
}

double ParseSpeed(const std::string& text) {
  const std::optional<double> value =
      Number<double>(EndsWith(text, "x") ? text.substr(0, text.size() - 1) : text);
  // An optional trailing "x" is allowed; zero, NaN, infinities and anything above 1000 are
  // rejected.
  if (!value || !(*value > 0) || !std::isfinite(*value) || *value > 1000)
    throw std::invalid_argument("'" + text + "' is not a speed above 0 such as 2 or 0.5x");
  return *value;
}

int ParseKeepEvery(const std::string& text) {
  const std::optional<int64_t> value = Count(text, std::numeric_limits<int32_t>::max());
  if (!value || *value < 1)
    throw std::invalid_argument("'" + text + "' is not a whole number of at least 1");
  return int(*value);
}

TPixelRect ParseCrop(const std::string& text) {
  std::vector<std::optional<int64_t>> values;
  // Splits on every comma; a trailing comma leaves an empty last field that fails the check.
  for (size_t start = 0; start <= text.size();) {
    const size_t comma = std::min(text.find(',', start), text.size());
    // Each field must be a whole number from 0 to 65535.
    values.push_back(Count(text.substr(start, comma - start), 0xFFFF));
    start = comma + 1;
  }
  if (values.size() != 4 || !std::all_of(values.begin(), values.end(), [](auto v) { return v; }) ||
      *values[2] == 0 || *values[3] == 0)
    throw std::invalid_argument("'" + text + "' is not a rectangle X,Y,W,H such as 0,30,640,450");
  // "0,30,640,450" becomes the rectangle 0, 30, 640, 480: the width and height are added to the
  // left and top.
  return {int(*values[0]), int(*values[1]), int(*values[0] + *values[2]),
          int(*values[1] + *values[3])};
}

}  // namespace quillon
