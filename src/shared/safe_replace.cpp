#include "shared/safe_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "shared/temporary_name.h"

namespace quillon {

namespace fs = std::filesystem;

namespace {

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string ResolvedTarget(const std::string& path) {
  std::error_code error;
  if (!fs::is_symlink(path, error)) return path;
  const fs::path target = fs::weakly_canonical(path, error);
  return error ? path : target.string();
}

TSafeReplace::TSafeReplace(const std::string& target) : target_(ResolvedTarget(target)) {
  temporary_ = TemporaryNameTemplate(target_);
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) return;
  struct stat info {};
  const mode_t mode = ::stat(target_.c_str(), &info) == 0 ? info.st_mode & 07777 : NewFileMode();
  failed_ = ::fchmod(fd_, mode) != 0;
}

TSafeReplace::~TSafeReplace() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_.c_str());
}

bool TSafeReplace::Write(const void* data, size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (!failed_ && count > 0) {
    const ssize_t written = ::write(fd_, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failed_ = true;
      break;
    }
    bytes += written;
    count -= size_t(written);
  }
  return !failed_ && fd_ >= 0;
}

bool TSafeReplace::Commit() {
  if (fd_ < 0) return false;
  const int fd = fd_;
  fd_ = -1;
  bool ok = !failed_ && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary_.c_str());
    return false;
  }
  SyncFolder(fs::path(target_).parent_path());
  return true;
}

}  // namespace quillon
