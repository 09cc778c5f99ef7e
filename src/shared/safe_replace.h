#pragma once

#include <cstddef>
#include <string>

namespace quillon {

// Writes a new version of a file so that a crash, a full disk or a failed write leaves the old
// file (or no file) and never a part-written one: the bytes go to a hidden temporary file beside
// the target (see temporary_name.h), which is synced, renamed over the target and followed by a
// sync of the folder. A link is followed and its target replaced; an existing file keeps its
// mode, a new one gets the usual mode (0666 less the umask).
class TSafeReplace {
 public:
  // Creates the temporary file; Opened tells whether that worked.
  explicit TSafeReplace(const std::string& target);
  // Removes the temporary file unless Commit succeeded.
  ~TSafeReplace();
  TSafeReplace(const TSafeReplace&) = delete;
  TSafeReplace& operator=(const TSafeReplace&) = delete;

  bool Opened() const { return fd_ >= 0; }
  // All of the bytes or a failure; after a failure, Commit fails too.
  bool Write(const void* data, size_t count);
  // Syncs, closes and renames over the target. False leaves the target as it was.
  bool Commit();

 private:
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  bool failed_ = false;
};

// The file a write to `path` replaces: a link's target, so the link itself survives.
std::string ResolvedTarget(const std::string& path);

}  // namespace quillon
