#pragma once

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/giflib_frames.h"
#include "support/test_folder.h"

namespace quillon::testing {

// The program's folder for one test case: a fresh folder, removed with the object, holding a copy
// of the program, so the folder it keeps its settings, recordings and spool in is this writable
// one and what it writes there is the test's to read.
class TProgramFolder {
 public:
  explicit TProgramFolder(const std::string& prefix);

  const std::filesystem::path& Path() const { return folder_.Path(); }
  std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }
  // The program's copy, to start.
  std::string Program() const { return (folder_ / "quillon").string(); }
  // Writes Setings.ini as the program keeps it: these lines, each ended by CR LF.
  void WriteSettings(std::initializer_list<std::string> lines) const;
  // Where a test has the program's output go, and what it holds.
  std::string LogPath() const { return (folder_ / "quillon.log").string(); }
  std::string Log() const;

  // The finished GIFs in Gifs/, oldest first; files still being written are left out.
  std::vector<std::filesystem::path> Gifs() const;
  // Waits for a save to finish: the GIFs once there are more than `before`, or after `limit`.
  std::vector<std::filesystem::path> WaitForGifs(
      size_t before, std::chrono::milliseconds limit = std::chrono::minutes(1)) const;
  // The same for the newest GIF then, as giflib reads it; a failure of the test case when none
  // came.
  GiflibAnimation WaitForGif(size_t before = 0) const;

 private:
  TestFolder folder_;
};

}  // namespace quillon::testing
