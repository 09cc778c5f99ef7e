#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr std::string_view kScratchPrefix = "quillon_bench_";

// Whether `name` is the scratch folder of a process that no longer runs.
inline bool AbandonedScratchFolder(const std::string& name) {
  if (name.rfind(kScratchPrefix, 0) != 0) return false;
  pid_t pid = 0;
  const char* end = name.data() + name.size();
  const auto [last, error] = std::from_chars(name.data() + kScratchPrefix.size(), end, pid);
  return error == std::errc() && last == end && pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// A folder of the benchmark program's own for its files, removed when the program ends. A run
// that aborts (a peer failed) or is killed leaves its folder, so the folders of processes that no
// longer run are removed as a new one is made: they do not pile up, and a benchmark running at
// the same time keeps its own.
inline const std::filesystem::path& ScratchFolder() {
  static const struct TFolder {
    std::filesystem::path Path = std::filesystem::temp_directory_path() /
                                 (std::string(kScratchPrefix) + std::to_string(getpid()));
    TFolder() {
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(Path.parent_path(), error))
        if (AbandonedScratchFolder(entry.path().filename().string()))
          std::filesystem::remove_all(entry.path(), error);
      std::filesystem::create_directories(Path);
    }
    ~TFolder() {
      std::error_code error;
      std::filesystem::remove_all(Path, error);
    }
  } folder;
  return folder.Path;
}

}  // namespace quillon
