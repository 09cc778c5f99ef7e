#include "shared/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillon {

namespace {

// The file at `path` itself, for trying its lock; -1 when it cannot be opened.
int OpenForLock(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// flock, tried again when a signal cuts it short.
int Flock(int fd, int operation) {
  int result;
  while ((result = ::flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return result;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool LockNewFile(int fd) {
  Flock(fd, LOCK_EX);
  struct stat info {};
  return ::fstat(fd, &info) == 0 && info.st_nlink > 0;
}

bool IsLockHeld(const std::string& path) {
  const int fd = OpenForLock(path);
  if (fd < 0) return false;
  const bool held = Flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

bool RemoveUnlessLocked(const std::string& path) {
  const int fd = OpenForLock(path);
  if (fd < 0) return false;
  struct stat opened {
  }, named{};
  // Removed only while the lock is ours and the name still gives the file that was locked.
  const bool removed = Flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
                       ::lstat(path.c_str(), &named) == 0 && SameFile(opened, named) &&
                       ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

}  // namespace quillon
