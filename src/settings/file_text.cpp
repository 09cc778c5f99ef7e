/*
 * Reads and replaces files through POSIX calls. ReadFileText loads a regular file whole, and
 * PathExists tests for any entry without following a link. ReplaceFileAtomically checks the
 * resolved target before TSafeReplace opens, writes and commits, and it stops at the first of
 * these steps that fails.
 */
#include "settings/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shared/safe_replace.h"

namespace quillon {

std::optional<std::string> ReadFileText(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> text;
  // Only a regular file is read, so a folder or device leaves the result nullopt.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    text.emplace();
    char buffer[8192];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      // An interrupted read retries, and any other error drops the partial text so the caller gets
      // nullopt; a return of 0 marks the end of the file.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) text.reset();
      if (got <= 0) break;
      text->append(buffer, size_t(got));
    }
  }
  ::close(fd);
  return text;
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view content) {
  const std::string target = ResolvedTarget(path);
  struct stat info {};
  // A missing target passes this check, so a new file can still be created.
  if (::stat(target.c_str(), &info) == 0) {
    // The write bits are checked too, since the owner of everything (root) passes access().
    if (!S_ISREG(info.st_mode) || (info.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
      return false;
  }
  TSafeReplace file(target);
  return file.Opened() && file.Write(content.data(), content.size()) && file.Commit();
}

}  // namespace quillon
