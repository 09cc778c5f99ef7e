// quillon-gif convert IN.gif -o OUT.{webp,png,mp4,webm} [--quality Q]: the GIF's composed frames,
// with their times, in another format chosen by the output's extension.

#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "commands.h"
#include "export/share_formats.h"

namespace quillon::cli {

int ConvertCommand(const Arguments& args) {
  std::string input, output;
  // -1 means no --quality was given; the check after parsing relies on it to refuse --quality for
  // formats other than WebP.
  int quality = -1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-o" || arg == "--quality") {
      if (i + 1 == args.size()) return UsageError("convert: " + arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "-o") {
        output = value;
        continue;
      }
      size_t used = 0;
      try {
        quality = std::stoi(value, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      // `used` must cover the whole value, so '50%' is refused, as is a value where stoi threw
      // because it was no number or out of range.
      if (used != value.size() || quality < 0 || quality > 100)
        return UsageError("convert: --quality wants 0 to 100, not '" + value + "'");
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone '-' is not treated as an option; it falls through as a file name.
      return UsageError("convert: unknown option '" + arg + "'");
    } else if (input.empty()) {
      input = arg;
    } else {
      return UsageError("convert: one input file only");
    }
  }
  if (input.empty() || output.empty()) return UsageError("convert: give IN.gif and -o OUT");
  const std::optional<TShareFormat> format = ShareFormatOf(output);
  if (!format)
    return UsageError("convert: '" + output +
                      "' has no format this can write (.webp, .png, .mp4, .webm)");
  if (*format != TShareFormat::WebP && quality >= 0)
    return UsageError("convert: --quality is for .webp only");
  try {
    ExportGif(input, output, *format, quality);
  } catch (const std::bad_alloc&) {
    return Fail(kNoMemoryText);
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
  // The error-code form of file_size keeps a failed size lookup from throwing after the file has
  // already been written.
  std::error_code error;
  std::printf("%s: %llu bytes\n", output.c_str(),
              static_cast<unsigned long long>(std::filesystem::file_size(output, error)));
  return 0;
}

}  // namespace quillon::cli
