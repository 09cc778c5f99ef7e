/*
 * Turns the values of the size-reducing options into fields of TOutputSteps. ParseOutputStep picks
 * the field by option name and uses a range-checked helper for numbers or scales, each of which
 * throws std::runtime_error carrying the message shown to the user. IsOutputStep lets callers
 * know, before a value is read, that an argument takes one.
 */
#include "output_options.h"

#include <exception>
#include <stdexcept>

namespace quillon::cli {

namespace {

// A whole number from `low` to `high` for `option`.
int ParseNumber(const std::string& option, const std::string& text, int low, int high) {
  size_t used = 0;
  // Starting below `low` makes the range check fail when stol throws, and resetting `used` makes
  // the length check fail too; the whole text must be consumed, so "12x" fails with used 2 of 3.
  long value = low - 1;
  try {
    value = std::stol(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || value < low || value > high)
    throw std::runtime_error(option + " wants a number from " + std::to_string(low) + " to " +
                             std::to_string(high) + ", not '" + text + "'");
  return int(value);
}

double ParseScale(const std::string& text) {
  size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Written as a negated pair so that "nan", which stod accepts, is rejected: every comparison
  // with NaN is false.
  if (used != text.size() || !(value > 0 && value <= 1))
    throw std::runtime_error("--scale wants a share above 0 and at most 1, as 0.75, not '" + text +
                             "'");
  return value;
}

}  // namespace

bool ParseOutputStep(const std::string& arg, const std::string& value, TOutputSteps& steps) {
  // For --max-size the size is parsed inside the condition: a result of 0 or less throws, while a
  // positive one skips the last two branches and reaches return true.
  if (arg == "--fps")
    steps.Fps = ParseNumber(arg, value, 1, 100);
  else if (arg == "--scale")
    steps.Scale = ParseScale(value);
  else if (arg == "--width")
    steps.Width = ParseNumber(arg, value, 1, 0xFFFF);
  else if (arg == "--lossy")
    steps.Lossy = ParseNumber(arg, value, 0, kLargestLossy);
  else if (arg == "--max-size" && (steps.MaxBytes = ParseByteSize(value)) <= 0)
    throw std::runtime_error("--max-size wants a size as 10M, 500K or bytes, not '" + value + "'");
  else if (arg != "--max-size")
    return false;
  return true;
}

// Lists the same five names ParseOutputStep accepts.
bool IsOutputStep(const std::string& arg) {
  return arg == "--fps" || arg == "--scale" || arg == "--width" || arg == "--lossy" ||
         arg == "--max-size";
}

}  // namespace quillon::cli
