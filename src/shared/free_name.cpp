#include "shared/free_name.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "shared/temporary_name.h"

namespace quillon {

namespace fs = std::filesystem;

std::string NumberedName(const std::string& path, int n) {
  const fs::path name(path);
  return (name.parent_path() /
          (name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string()))
      .string();
}

bool IsFreeName(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0 && !HasLiveTemporary(path);
}

std::string FirstFreeName(const std::string& path) {
  if (IsFreeName(path)) return path;
  for (int n = 2; n <= kMostNumberedNames + 1; ++n)
    if (const std::string name = NumberedName(path, n); IsFreeName(name)) return name;
  return path;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // A file system that cannot refuse in the rename (NFS): a link is refused on a taken name.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  // Neither (some network shares): the name is looked at just before the rename.
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace quillon
