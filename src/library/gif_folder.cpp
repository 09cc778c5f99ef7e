#include "library/gif_folder.h"

#include <algorithm>
#include <filesystem>

#include "shared/program_folder.h"
#include "shared/temporary_name.h"

namespace quillon {

namespace fs = std::filesystem;

std::string GifsFolder() {
  return ProgramFolder() + "Gifs/";
}

std::vector<std::string> ListGifFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // A link to a folder counts as a folder; a broken link is listed like any other file.
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    // A recording being written (or one cut short by a crash) is no recording.
    if (IsTemporaryName(it->path().filename().string())) continue;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

uint64_t FileSizeOrZero(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return 0;
  const uintmax_t size = fs::file_size(path, error);
  return error ? 0 : uint64_t(size);
}

bool IsRegularFileIn(const std::string& path, const std::string& folder) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(path, error))) return false;
  const fs::path parent = fs::weakly_canonical(fs::path(path).parent_path(), error);
  if (error) return false;
  const fs::path expected = fs::weakly_canonical(fs::path(folder), error);
  if (error) return false;
  return parent == expected;
}

}  // namespace quillon
