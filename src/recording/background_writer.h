#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "recording/recorder_options.h"
#include "recording/recording_writer.h"
#include "recording/spool_file.h"

namespace quillon {

// Saves one recording at a time on a thread of its own, so the window answers meanwhile. The
// recorder collects the frames into a spool; this writes the GIF from it.
class TBackgroundWriter {
 public:
  TBackgroundWriter() = default;
  // Waits for a save that runs: a recording is never lost to the program ending.
  ~TBackgroundWriter();
  TBackgroundWriter(const TBackgroundWriter&) = delete;
  TBackgroundWriter& operator=(const TBackgroundWriter&) = delete;

  // Starts writing `spool` to `path`, after the save before has ended. `progress` (0..100 at
  // multiples of 5) and `done` (once, last) are called on the writer's thread.
  void Start(TSpoolFile spool, const TRecorderOptions& options, const std::string& path,
             std::function<void(int percent)> progress,
             std::function<void(const TRecordingResult&)> done);
  // Asks the save that runs to stop: it ends as Cancelled, leaving no file and keeping the spool.
  void Cancel() { cancel_ = true; }

 private:
  void Join();

  std::thread thread_;
  std::atomic<bool> cancel_ = false;
};

}  // namespace quillon
