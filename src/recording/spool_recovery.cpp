#include "recording/spool_recovery.h"

#include <exception>

#include "recording/spool_file.h"
#include "recording/spool_reader.h"

namespace quillon {

std::vector<TRecordingResult> RecoverLeftOverRecordings(
    const std::string& folder, TRecorder& recorder,
    const std::function<bool(const TLeftOverRecording&)>& saveIt,
    const std::function<std::string()>& outputPath) {
  std::vector<TRecordingResult> results;
  for (const std::string& path : FindSpools(folder)) {
    std::optional<TSpoolFile> spool = TSpoolFile::OpenLeftOver(path);
    if (!spool) continue;
    TLeftOverRecording found{path};
    try {
      const TSpoolReader reader(spool->Fd());
      found.FrameCount = reader.FrameCount();
      found.StartTime = reader.Header().StartTime;
    } catch (const std::exception&) {
      // Cut inside its header: not one frame to save.
    }
    if (found.FrameCount > 0 && saveIt(found))
      results.push_back(recorder.SaveLeftOver(std::move(*spool), outputPath()));
    else
      spool->Remove();
  }
  return results;
}

}  // namespace quillon
