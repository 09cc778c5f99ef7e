#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace quillon {

// How a finished file takes its name.
enum class TPublish {
  // Over whatever has the name; a link is followed and its target replaced.
  Replace,
  // Never over anything, not even a link: for a name that was free when the write began, so a
  // file that appears under it meanwhile is kept, and Commit fails.
  NoReplace,
  // Never over anything: under the name, or when that is taken by now under the first free of
  // " (2)", " (3)", ... (see free_name.h).
  NextFreeName,
};

// Writes a new version of a file so that a crash, a full disk or a failed write leaves the old
// file (or no file) and never a part-written one: the bytes go to a hidden temporary file beside
// the target (see temporary_name.h), held locked while it is written, which is synced, given the
// target's name as `publish` says and followed by a sync of the folder. A replaced file's mode is
// kept, a new file gets the usual mode (0666 less the umask); `mode`, when given, is the mode
// either way.
class TSafeReplace {
 public:
  // Creates the temporary file; Opened tells whether that worked.
  explicit TSafeReplace(const std::string& target, TPublish publish = TPublish::Replace,
                        std::optional<mode_t> mode = std::nullopt);
  // Removes the temporary file unless Commit succeeded.
  ~TSafeReplace();
  TSafeReplace(const TSafeReplace&) = delete;
  TSafeReplace& operator=(const TSafeReplace&) = delete;

  bool Opened() const { return fd_ >= 0; }
  // All of the bytes or a failure; after a failure, Commit fails too.
  bool Write(const void* data, size_t count);
  // Syncs, closes and gives the file its name. False leaves the target as it was.
  bool Commit();

  // The file's path: the target (for Replace, a link's target), and after a NextFreeName Commit
  // the name it took.
  const std::string& Target() const { return target_; }
  // What failed, for the user, once something did: the system's reason when the bytes could not
  // be written ("No space left on device"); for the step that gives the file its name, that
  // step and its reason.
  const std::string& Failure() const { return failure_; }

 private:
  void Fail(const std::string& reason);
  // Gives the temporary file its name; 0 or an errno.
  int Publish();

  std::string target_;
  std::string temporary_;
  TPublish publish_;
  int fd_ = -1;
  std::string failure_;
};

// The file a write to `path` replaces: a link's target, so the link itself survives.
std::string ResolvedTarget(const std::string& path);

}  // namespace quillon
