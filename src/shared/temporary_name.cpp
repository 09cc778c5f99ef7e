/*
 * Builds and recognizes the hidden names files are written under, and scans a folder for them,
 * either to remove the unheld ones or to find a locked one for a given target. Scanning looks only
 * at regular files and stops quietly on a listing error.
 */
#include "shared/temporary_name.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "shared/file_lock.h"

namespace quillon {

namespace fs = std::filesystem;

namespace {

constexpr size_t kSuffixLength = 6;  // what mkstemp puts in place of "XXXXXX"

}  // namespace

std::string TemporaryNameTemplate(const std::string& target) {
  const fs::path path(target);
  // "/a/b.gif" gives "/a/.b.gif.XXXXXX".
  return (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
}

bool IsTemporaryName(const std::string& name) {
  // "." + at least one character of the target's name + "." + the suffix.
  if (name.size() < kSuffixLength + 3 || name.front() != '.') return false;
  // In ".b.gif.a1B2c3" the dot before the six-character suffix is at size minus 7.
  const size_t dot = name.size() - kSuffixLength - 1;
  if (name[dot] != '.') return false;
  return std::all_of(name.begin() + long(dot) + 1, name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

namespace {

// Calls `visit` with each regular file in `folder` whose name passes `wanted`.
template <typename Wanted, typename Visit>
void ForEachFileNamed(const fs::path& folder, Wanted wanted, Visit visit) {
  std::error_code error;
  for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code typeError;
    if (wanted(it->path().filename().string()) &&
        it->symlink_status(typeError).type() == fs::file_type::regular)
      visit(it->path().string());
  }
}

}  // namespace

void RemoveStaleTemporaries(const std::string& folder) {
  ForEachFileNamed(folder, IsTemporaryName, RemoveUnlessLocked);
}

bool HasLiveTemporary(const std::string& target) {
  const fs::path path(target);
  const std::string prefix = "." + path.filename().string() + ".";
  bool live = false;
  ForEachFileNamed(
      path.parent_path(),
      [&](const std::string& name) {
        // The exact length keeps out the temporaries of a longer name such as "b.gif.x", whose
        // names start with the same prefix; once one live file is found, the rest are skipped.
        return !live && name.size() == prefix.size() + kSuffixLength && name.starts_with(prefix) &&
               IsTemporaryName(name);
      },
      [&](const std::string& file) { live = IsLockHeld(file); });
  return live;
}

}  // namespace quillon
