/*
 * Reads the output section into TOutputSteps. Each integer key goes through one range check, which
 * turns a missing, non-numeric or out-of-range value into 0. Scale is parsed as a decimal and kept
 * only in (0, 1].
 */
#include "settings/output_settings.h"

#include <cstdlib>

#include "settings/file_text.h"
#include "settings/ini_document.h"
#include "shared/leading_integer.h"

namespace quillon {

TOutputSteps ReadOutputSettings(const std::string& filePath) {
  const TIniDocument document(ReadFileText(filePath).value_or(""));
  TOutputSteps steps;
  const auto number = [&](std::string_view key, int low, int high) {
    const std::optional<std::string> text = document.Read(kOutputSection, key);
    const int value = text ? LeadingInteger(*text) : 0;
    return value >= low && value <= high ? value : 0;
  };
  steps.Fps = number("Fps", 1, 100);
  steps.Width = number("Width", 1, 0xFFFF);
  steps.Lossy = number("Lossy", 1, kLargestLossy);
  // The kilobyte count is widened before the multiplication, so the largest value, 2147483647,
  // becomes 2199023254528 bytes without int overflow.
  steps.MaxBytes = int64_t(number("MaxSizeKB", 1, 0x7FFFFFFF)) * 1024;
  if (const std::optional<std::string> text = document.Read(kOutputSection, "Scale")) {
    char* end = nullptr;
    const double scale = std::strtod(text->c_str(), &end);
    if (end != text->c_str() && scale > 0 && scale <= 1) steps.Scale = scale;
  }
  return steps;
}

}  // namespace quillon
