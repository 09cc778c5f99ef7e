#include "shared/temporary_name.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace quillon {

namespace fs = std::filesystem;

namespace {

constexpr size_t kSuffixLength = 6;  // what mkstemp puts in place of "XXXXXX"

}  // namespace

std::string TemporaryNameTemplate(const std::string& target) {
  const fs::path path(target);
  return (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
}

bool IsTemporaryName(const std::string& name) {
  // "." + at least one character of the target's name + "." + the suffix.
  if (name.size() < kSuffixLength + 3 || name.front() != '.') return false;
  const size_t dot = name.size() - kSuffixLength - 1;
  if (name[dot] != '.') return false;
  return std::all_of(name.begin() + long(dot) + 1, name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

void RemoveStaleTemporaries(const std::string& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    if (IsTemporaryName(it->path().filename().string()) &&
        it->symlink_status(typeError).type() == fs::file_type::regular)
      fs::remove(it->path(), typeError);
  }
}

}  // namespace quillon
