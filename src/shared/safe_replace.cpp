/*
 * Holds one locked temporary file beside the target from construction until Commit or destruction.
 * The constructor creates it and sets its mode, Write fills it, and Commit syncs it, names it
 * through Publish and syncs the folder. Fail keeps only the first reason and each later step
 * checks failure_, so one failed write makes Commit unlink the temporary and return false.
 */
#include "shared/safe_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "shared/file_lock.h"
#include "shared/free_name.h"
#include "shared/temporary_name.h"

namespace quillon {

namespace fs = std::filesystem;

namespace {

// Temporary files made before one is ours: each other one was removed by another process's
// clean-up before its lock was taken.
constexpr int kTemporaryAttempts = 8;

mode_t NewFileMode() {
  // The umask is read by setting it and restoring it at once; a mask of 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void SyncFolder(const fs::path& folder) {
  // An empty parent path means the current folder; syncing the folder makes the rename itself last
  // through a crash.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string ResolvedTarget(const std::string& path) {
  std::error_code error;
  // Only a link is resolved; weakly_canonical follows it, and on error the path is kept as given.
  if (!fs::is_symlink(path, error)) return path;
  const fs::path target = fs::weakly_canonical(path, error);
  return error ? path : target.string();
}

TSafeReplace::TSafeReplace(const std::string& target, TPublish publish, std::optional<mode_t> mode)
    : target_(publish == TPublish::Replace ? ResolvedTarget(target) : target), publish_(publish) {
  // Ends at the first locked file or the first mkostemp failure; if every attempt loses its lock,
  // the ENOENT text becomes the failure.
  for (int attempt = 0; attempt < kTemporaryAttempts && fd_ < 0 && failure_.empty(); ++attempt) {
    temporary_ = TemporaryNameTemplate(target_);
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      Fail(std::strerror(errno));
    } else if (!LockNewFile(fd_)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  if (fd_ < 0) {
    Fail(std::strerror(ENOENT));
    return;
  }
  struct stat info {};
  if (!mode)
    mode = publish == TPublish::Replace && ::stat(target_.c_str(), &info) == 0
               ? info.st_mode & 07777
               : NewFileMode();
  if (::fchmod(fd_, *mode) != 0) Fail(std::strerror(errno));
}

TSafeReplace::~TSafeReplace() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_.c_str());
}

void TSafeReplace::Fail(const std::string& reason) {
  if (failure_.empty()) failure_ = reason;
}

bool TSafeReplace::Write(const void* data, size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (failure_.empty() && count > 0) {
    const ssize_t written = ::write(fd_, bytes, count);
    // An interrupted write is retried; a write of zero bytes is reported as a full disk.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      Fail(std::strerror(written < 0 ? errno : ENOSPC));
      break;
    }
    bytes += written;
    count -= size_t(written);
  }
  return failure_.empty() && fd_ >= 0;
}

bool TSafeReplace::Commit() {
  if (fd_ < 0) return false;
  // Clearing fd_ first makes a second Commit return false and keeps the destructor from unlinking
  // the published file.
  const int fd = std::exchange(fd_, -1);
  if (failure_.empty() && ::fsync(fd) != 0) Fail(std::strerror(errno));
  // Named while still locked, so no clean-up removes it first; once synced, closing tells nothing
  // new.
  if (const int error = failure_.empty() ? Publish() : 0) {
    if (error == EEXIST && publish_ == TPublish::NoReplace)
      Fail(target_ + " appeared while the new file was being written; it was left as it is");
    else
      Fail("Cannot rename the finished file to " + target_ + ": " + std::strerror(error));
  }
  ::close(fd);
  if (!failure_.empty()) {
    ::unlink(temporary_.c_str());
    return false;
  }
  SyncFolder(fs::path(target_).parent_path());
  return true;
}

int TSafeReplace::Publish() {
  if (publish_ == TPublish::Replace)
    return std::rename(temporary_.c_str(), target_.c_str()) == 0 ? 0 : errno;
  int error = RenameNoReplace(temporary_, target_);
  for (int n = 2;
       error == EEXIST && publish_ == TPublish::NextFreeName && n <= kMostNumberedNames + 1; ++n) {
    const std::string name = NumberedName(target_, n);
    if (!IsFreeName(name)) continue;
    error = RenameNoReplace(temporary_, name);
    if (error == 0) target_ = name;
  }
  return error;
}

}  // namespace quillon
