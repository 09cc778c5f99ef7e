#include "recording/background_writer.h"

#include <system_error>
#include <utility>

namespace quillon {

TBackgroundWriter::~TBackgroundWriter() {
  Join();
}

void TBackgroundWriter::Join() {
  if (thread_.joinable()) thread_.join();
}

void TBackgroundWriter::Start(TSpoolFile spool, const TRecorderOptions& options,
                              const std::string& path, std::function<void(int percent)> progress,
                              std::function<void(const TRecordingResult&)> done) {
  Join();
  cancel_ = false;
  auto write = [this, spool = std::move(spool), options, path, progress = std::move(progress),
                done]() mutable {
    TWriteControl control;
    control.Progress = std::move(progress);
    control.Cancel = &cancel_;
    TRecordingResult result;
    {
      // The spool's lock goes before the window hears of the end, which may offer it again.
      TSpoolFile held = std::move(spool);
      result = WriteRecording(held, options, path, control);
    }
    done(result);
  };
  try {
    thread_ = std::thread(std::move(write));
  } catch (const std::system_error& error) {
    // The spool stays for the next start.
    done({TRecordingOutcome::Failed, path, error.what()});
  }
}

}  // namespace quillon
