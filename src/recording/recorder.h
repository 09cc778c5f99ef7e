#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "recording/recorder_options.h"
#include "recording/recording_writer.h"
#include "recording/spool_file.h"
#include "shared/bitmap.h"

namespace quillon {

class TFrameStore;

// Turns captured bitmaps into one animated GIF: maps each capture to the halftone palette (with
// "ColorReduction" 2, the default) or keeps its full colour (any other mode) and hands it to a
// frame store, which keeps it compressed in a spool file. When the recording stops, its spool is
// handed to the writer (TakeSpool), or saved here at once (Finish). A saved recording's spool is
// deleted; one that could not be saved (or a crash) leaves it for the next start to recover.
//
// Its outputs are the callbacks below; the application connects them, and any left empty is
// skipped.
class TRecorder {
 public:
  TRecorder();
  ~TRecorder();
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  // Outputs.
  // "Count - " and the frame count, and " (N dropped)" once frames were dropped because the
  // store fell behind.
  std::function<void(const std::string&)> OnCountText;
  std::function<void(bool)> OnLabelVisible;     // frame count label shown or hidden
  std::function<void(int)> OnProgress;          // 0..100, only at multiples of 5
  std::function<void(bool)> OnProgressVisible;  // progress bar shown or hidden
  // Every Finish ends with exactly one call, after the progress bar and label are hidden. Only a
  // Saved result means a new file exists at its Path.
  std::function<void(const TRecordingResult&)> OnDone;
  // Raised once when the recording cannot go on because its frames cannot be kept (a full disk,
  // an unwritable folder, no memory); the text is for the user. Raised from a capture tick, after
  // which ticks are ignored and the window stops the recording, or from Finish when it happened
  // after the last tick. Finish saves the frames kept so far.
  std::function<void(const std::string&)> OnMustStop;

  // How recordings are saved; the owner keeps it up to date. A frame without a delay of its own
  // shows for the capture period; Finish reads the rest.
  TRecorderOptions Options;

  // Where the spool goes: a hidden file in this folder (the program folder when empty). An
  // anonymous spool has no name and vanishes with the process (the command-line tool's).
  std::string SpoolFolder;
  bool AnonymousSpool = false;
  // A capture tick never waits: when the store is behind, the frame is dropped (its time goes
  // to the frame before). Off, a frame waits for the store instead (input faster than real time).
  bool DropFramesWhenBehind = true;

  // Whether captures should be full colour (32 bits) rather than halftone: a halftone capture
  // is recorded as it is, but a mode other than Windows256 can only be as good as its input.
  bool WantsFullColor() const;

  // One capture tick. The first capture of a recording fixes the frame size; later captures
  // are drawn at (0, 0) onto a bitmap of that size. The frame shows
  // for `delayCs` hundredths of a second, by default for the capture period. A frame that cannot
  // get its memory stops the recording through OnMustStop.
  void AddCapturedFrame(const TBitmap& bitmap, std::optional<uint16_t> delayCs = std::nullopt);
  // A capture tick could not get the memory for its frame: stops the recording as above.
  void CaptureOutOfMemory();

  // Ends the recording and hands over its spool, with every frame in it; none when nothing was
  // captured. The next capture starts a new recording.
  std::optional<TSpoolFile> TakeSpool();

  // Ends the recording: writes the GIF here and now, then raises OnDone with the same result it
  // returns.
  TRecordingResult Finish();

  // Saves a spool left behind by a recording that never finished to `path`, as Finish saves a
  // recording and with the same outputs; the spool is deleted once saved.
  TRecordingResult SaveLeftOver(TSpoolFile spool, const std::string& path);

  int FrameTotal() const { return frameTotal_; }

 private:
  void StartStore();
  void MustStop(const std::string& reason);
  TRecordingResult Done(const TRecordingResult& result);

  std::optional<TBitmap> stagingBitmap_;
  std::unique_ptr<TFrameStore> store_;
  int frameTotal_ = 0;
  bool stopped_ = false;
};

}  // namespace quillon
