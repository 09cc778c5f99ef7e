#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace quillon {

// A folder of the benchmark program's own for its files, removed when the program ends.
inline const std::filesystem::path& ScratchFolder() {
  static const struct TFolder {
    std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("quillon_bench_" + std::to_string(getpid()));
    TFolder() { std::filesystem::create_directories(Path); }
    ~TFolder() { std::filesystem::remove_all(Path); }
  } folder;
  return folder.Path;
}

}  // namespace quillon
