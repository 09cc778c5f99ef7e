#include "recording/spool_recovery.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <vector>

#include "recording/spool_file.h"
#include "recording/spool_reader.h"
#include "shared/free_name.h"
#include "shared/raise.h"

namespace quillon {

namespace {

// What a left-over spool holds, as far as its first frame.
enum class TSpoolContent {
  Frames,        // at least one frame to save
  Nothing,       // cut before its first frame was complete: a crash at the start
  Damaged,       // bytes that are there but do not read
  OtherVersion,  // written in another format
};

TSpoolContent Examine(int fd, TLeftOverRecording& found) {
  std::vector<uint8_t> head(kSpoolHeaderSize);
  ssize_t got = 0;
  while ((got = ::pread(fd, head.data(), head.size(), 0)) < 0 && errno == EINTR) {
  }
  if (got < 0) return TSpoolContent::Damaged;
  if (size_t(got) < head.size()) return TSpoolContent::Nothing;
  if (IsOtherSpoolVersion(head)) return TSpoolContent::OtherVersion;
  try {
    const TSpoolReader reader(fd);
    found.FrameCount = reader.FrameCount();
    found.StartTime = reader.Header().StartTime;
    if (found.FrameCount > 0) return TSpoolContent::Frames;
    return reader.Damaged() ? TSpoolContent::Damaged : TSpoolContent::Nothing;
  } catch (const std::exception&) {
    // A whole header that does not read.
    return TSpoolContent::Damaged;
  }
}

// Renames the spool at `path` to path + "." + `what` + "-" + the date and time, so no start takes
// it for a spool again; returns its path after (the same when it cannot be renamed).
std::string KeepAside(const std::string& path, const std::string& what) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d-%H%M%S", &local);
  const std::string aside = path + "." + what + "-" + date;
  for (int n = 1; n <= kMostNumberedNames; ++n) {
    const std::string name = n == 1 ? aside : aside + "-" + std::to_string(n);
    const int error = RenameNoReplace(path, name);
    if (error == 0) return name;
    if (error != EEXIST) break;
  }
  return path;
}

}  // namespace

void RecoverLeftOverRecordings(const std::string& folder,
                               const std::function<bool(const TLeftOverRecording&)>& saveIt,
                               const std::function<void(TSpoolFile)>& save,
                               const std::function<void(const std::string&)>& tell) {
  for (const std::string& path : FindSpools(folder)) {
    std::optional<TSpoolFile> spool = TSpoolFile::OpenLeftOver(path);
    if (!spool) continue;
    TLeftOverRecording found{path};
    switch (Examine(spool->Fd(), found)) {
      case TSpoolContent::Frames:
        if (saveIt(found))
          save(std::move(*spool));
        else
          spool->Remove();
        break;
      case TSpoolContent::Nothing:
        spool->Remove();
        break;
      case TSpoolContent::Damaged:
        Raise(tell, "A recording left behind cannot be read: its file is damaged. It is kept as " +
                        KeepAside(path, "damaged") + ".");
        break;
      case TSpoolContent::OtherVersion:
        Raise(tell,
              "A recording left behind by another version of Quillon cannot be read by this "
              "version. It is kept as " +
                  KeepAside(path, "other-version") + ".");
        break;
    }
  }
}

}  // namespace quillon
