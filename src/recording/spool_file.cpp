/*
 * Manages the file a recording's frames are spooled to. A named spool takes the first free
 * numbered hidden name through an exclusive create and is then locked. An anonymous spool is an
 * unnamed O_TMPFILE, or a temporary file unlinked at once. A left-over spool is reopened only if a
 * non-blocking exclusive flock succeeds, so a live recording's spool is never taken. Append
 * retries short and interrupted writes, and Sync pairs fdatasync with a one-time sync of the
 * folder. FindSpools lists the names CreateNamed could have made.
 */
#include "recording/spool_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "shared/file_lock.h"

namespace quillon {

namespace {

std::string InFolder(const std::string& folder, const std::string& name) {
  // Avoids a doubled slash; an empty folder gives the bare name, relative to the working folder.
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string SpoolName(int number) {
  // Number 1 gives ".recording.spool" and 2 gives ".recording-2.spool".
  return number == 1 ? ".recording.spool" : ".recording-" + std::to_string(number) + ".spool";
}

bool IsSpoolName(const std::string& name) {
  if (name == SpoolName(1)) return true;
  const std::string head = ".recording-", tail = ".spool";
  // The size check requires at least one character between head and tail, so ".recording-.spool"
  // is rejected.
  if (name.size() <= head.size() + tail.size() || !name.starts_with(head) || !name.ends_with(tail))
    return false;
  const std::string number = name.substr(head.size(), name.size() - head.size() - tail.size());
  return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Makes the name of `path` last through a power loss, as the file's own syncs do its content.
void SyncFolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has no parent, so the working folder is synced.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // When the folder cannot be opened, the name goes unsynced and no error reaches the caller.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::runtime_error CannotCreate(const std::string& folder, int error) {
  return std::runtime_error("Cannot keep the recording in the folder " + folder + ": " +
                            std::strerror(error));
}

}  // namespace

TSpoolFile::~TSpoolFile() {
  Close();
}

TSpoolFile::TSpoolFile(TSpoolFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      nameSynced_(other.nameSynced_) {}

TSpoolFile& TSpoolFile::operator=(TSpoolFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    nameSynced_ = other.nameSynced_;
  }
  return *this;
}

TSpoolFile TSpoolFile::CreateNamed(const std::string& folder) {
  // O_EXCL makes taking a name atomic between processes; after 1000 taken names, EEXIST is thrown.
  for (int number = 1; number <= 1000; ++number) {
    const std::string path = InFolder(folder, SpoolName(number));
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Any error other than the name being taken ends the search at once.
    if (fd < 0 && errno != EEXIST) throw CannotCreate(folder, errno);
    // Another start's recovery may find the empty file before it is locked, and delete it.
    if (fd >= 0 && LockNewFile(fd)) return TSpoolFile(fd, path);
    // When LockNewFile fails, the descriptor is closed and the next number is tried.
    if (fd >= 0) ::close(fd);
  }
  throw CannotCreate(folder, EEXIST);
}

TSpoolFile TSpoolFile::CreateAnonymous(const std::string& folder) {
  const std::string where = folder.empty() ? "." : folder;
  // O_TMPFILE creates a file with no name in the folder.
  int fd = ::open(where.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = InFolder(where, ".quillon-spool-XXXXXX");
    // mkostemp fills in the XXXXXX of `name` in place.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0) throw CannotCreate(where, errno);
  // The empty path marks the spool as anonymous: Sync and Remove leave its name alone.
  return TSpoolFile(fd, "");
}

std::optional<TSpoolFile> TSpoolFile::OpenLeftOver(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // LOCK_NB makes a lock held by a running recording fail at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return TSpoolFile(fd, path);
}

int TSpoolFile::Append(const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t written = ::write(fd_, p, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write of zero bytes is reported as a full disk rather than retried forever.
    if (written == 0) return ENOSPC;
    p += written;
    size -= size_t(written);
  }
  return 0;
}

int TSpoolFile::Sync() {
  // An unnamed spool vanishes with the process: no crash leaves it to be recovered.
  if (path_.empty()) return 0;
  if (::fdatasync(fd_) != 0) return errno;
  if (!path_.empty() && !nameSynced_) SyncFolderOf(path_);
  nameSynced_ = true;
  return 0;
}

void TSpoolFile::TruncateTo(off_t size) {
  // The seek happens only after a successful truncate, so later appends continue from `size`.
  if (::ftruncate(fd_, size) == 0) ::lseek(fd_, size, SEEK_SET);
}

void TSpoolFile::Remove() {
  if (!path_.empty()) ::unlink(path_.c_str());
  Close();
  // With the path cleared, a later Remove or Sync leaves the name alone.
  path_.clear();
}

void TSpoolFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::vector<std::string> FindSpools(const std::string& folder) {
  std::vector<std::string> spools;
  std::error_code error;
  // With the error_code overload, an unreadable folder yields no entries instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (IsSpoolName(name) && entry.is_regular_file(error)) spools.push_back(entry.path().string());
  }
  // Plain string order: ".recording-10.spool" sorts before ".recording-2.spool".
  std::sort(spools.begin(), spools.end());
  return spools;
}

}  // namespace quillon
