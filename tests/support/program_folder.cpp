/*
 * Sets up a throwaway folder that holds a copy of the built program, and reads back what the
 * program writes there: the settings file, the log and the GIFs it saves under Gifs/. Gifs lists
 * the finished files by write time. The waiting calls poll Gifs until a save adds a file.
 */
#include "program_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "shared/temporary_name.h"
#include "support/wait_for.h"

namespace quillon::testing {

namespace fs = std::filesystem;

TProgramFolder::TProgramFolder(const std::string& prefix) : folder_(prefix) {
  fs::copy_file(fs::path(QUILLON_BUILD_DIR) / "quillon", folder_ / "quillon");
}

void TProgramFolder::WriteSettings(std::initializer_list<std::string> lines) const {
  // Binary mode keeps the CR LF bytes exactly as written.
  std::ofstream settings(folder_ / "Setings.ini", std::ios::binary);
  for (const std::string& line : lines) settings << line << "\r\n";
}

std::string TProgramFolder::Log() const {
  std::ifstream log(LogPath());
  return {std::istreambuf_iterator<char>(log), {}};
}

std::vector<fs::path> TProgramFolder::Gifs() const {
  std::vector<std::pair<fs::file_time_type, fs::path>> found;
  std::error_code error;
  // The error_code form means a missing Gifs folder gives an empty loop, and so an empty list,
  // instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder_ / "Gifs", error)) {
    const fs::path& path = entry.path();
    if (path.extension() == ".gif" && !IsTemporaryName(path.filename().string()))
      found.emplace_back(fs::last_write_time(path, error), path);
  }
  // The pairs sort by time first, with the path breaking ties, so back() is the newest file.
  std::sort(found.begin(), found.end());
  std::vector<fs::path> gifs;
  for (auto& [time, path] : found) gifs.push_back(std::move(path));
  return gifs;
}

std::vector<fs::path> TProgramFolder::WaitForGifs(size_t before,
                                                  std::chrono::milliseconds limit) const {
  std::vector<fs::path> gifs;
  WaitFor([&] { return (gifs = Gifs()).size() > before; }, limit);
  return gifs;
}

GiflibAnimation TProgramFolder::WaitForGif(size_t before) const {
  const std::vector<fs::path> gifs = WaitForGifs(before);
  // Only the newest file is read; if several appeared during the wait, the earlier ones go
  // unchecked.
  if (gifs.size() > before) return ReadWithGiflib(gifs.back().string());
  ADD_FAILURE() << "no GIF saved";
  return {};
}

}  // namespace quillon::testing
