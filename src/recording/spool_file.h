#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace quillon {

// The open file a recording's frames are spooled to. A named spool is a hidden file in the
// program folder that outlives a crash; while open it is locked, so the next start does not take
// a live recording for a crashed one. An anonymous spool has no name and vanishes with the
// process. Closed when destroyed; the file stays unless removed.
class TSpoolFile {
 public:
  TSpoolFile() = default;
  ~TSpoolFile();
  TSpoolFile(TSpoolFile&& other) noexcept;
  TSpoolFile& operator=(TSpoolFile&& other) noexcept;

  // A new ".recording.spool" in `folder` (".recording-2.spool", ... when that name is taken).
  // Throws std::runtime_error with a message for the user.
  static TSpoolFile CreateNamed(const std::string& folder);
  // A spool without a name, on the file system of `folder`. Throws like CreateNamed.
  static TSpoolFile CreateAnonymous(const std::string& folder);
  // A spool left by a recording that never finished, locked for this process; nothing when it
  // cannot be opened or a running recording holds it.
  static std::optional<TSpoolFile> OpenLeftOver(const std::string& path);

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }  // empty for an anonymous spool

  // Appends all of `bytes`; 0 or the errno of the failure.
  int Append(const void* bytes, size_t size);
  // Syncs what was written (and, the first time, the file's name in its folder); 0 or an errno.
  // An unnamed spool is not synced: it cannot outlive the process.
  int Sync();
  // Cuts the file back to `size` bytes and writes from there on.
  void TruncateTo(off_t size);
  // Closes the file and deletes it (a named spool).
  void Remove();

 private:
  TSpoolFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  void Close();

  int fd_ = -1;
  std::string path_;
  bool nameSynced_ = false;
};

// The spools in `folder`, named as CreateNamed names them, in name order.
std::vector<std::string> FindSpools(const std::string& folder);

}  // namespace quillon
