#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gif/gif_types.h"
#include "gif/output_steps.h"
#include "recording/spool_file.h"
#include "shared/bitmap.h"
#include "shared/frame_delay.h"
#include "shared/safe_replace.h"

namespace quillon {

class TFrameStore;

// What the recorder saves with.
struct TRecorderOptions {
  // The capture period, in milliseconds.
  int32_t TimerMs = kDefaultTimerMs;
  TOptimizationFlags Flags = 0;  // the optimisation steps
  std::string OutputPath;        // where Finish writes the GIF
  // The colour reduction: Windows256 keeps the captures' halftone frames; any other mode keeps
  // full colour and reduces it at the save.
  TReductionMode Reduction = TReductionMode::Windows256;
  // A recording never replaces a file: when OutputPath is taken by the time the GIF is complete,
  // it goes under the next free name, which the result's Path then gives.
  TPublish Publish = TPublish::NextFreeName;
  // What the save does to make the file smaller, and the size it must fit.
  TOutputSteps Output{};
};

// How one Finish ended.
enum class TRecordingOutcome {
  Saved,            // the GIF was written to Path
  NothingRecorded,  // stopped before the first frame: no file was written
  Failed,           // optimising or writing failed; no file (old or new) was left at Path
};

struct TRecordingResult {
  TRecordingOutcome Outcome = TRecordingOutcome::NothingRecorded;
  // The GIF's path: for Saved the name it took, else the output path read from "fie_gif" (empty
  // for NothingRecorded).
  std::string Path;
  std::string Reason;  // for Failed: what went wrong, ready to show to the user
  int FrameCount = 0;  // frames in the recording (those its spool kept)
  // For Saved with Output steps: what they did, as "10 fps, 75 % scale: 9.6 MB", and whether the
  // file is over the size it was to fit.
  std::string Summary{};
  bool OverBudget = false;
};

// Turns captured bitmaps into one animated GIF: maps each capture to the halftone palette (with
// "ColorReduction" 2, the default) or keeps its full colour (any other mode) and hands it to a
// frame store, which keeps it compressed in a spool file; when the recording stops, saves the
// frames read back from the spool, reduced by the mode and optimised with the settings' flags, to
// Options.OutputPath, holding only a few of them at a time. A saved recording's spool is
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
  // Lets every pending window message run; called at each progress report while saving, so
  // the window repaints and stays responsive.
  std::function<void()> RunPendingMessages;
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
  // are drawn at (0, 0) onto a bitmap of that size. Ignored while Finish runs. The frame shows
  // for `delayCs` hundredths of a second, by default for the capture period. A frame that cannot
  // get its memory stops the recording through OnMustStop.
  void AddCapturedFrame(const TBitmap& bitmap, std::optional<uint16_t> delayCs = std::nullopt);
  // A capture tick could not get the memory for its frame: stops the recording as above.
  void CaptureOutOfMemory();

  // Ends the recording: optimises and writes the GIF, then raises OnDone with the same
  // result it returns. A call made while another Finish runs (from a pending window message)
  // does nothing and returns Outcome NothingRecorded.
  TRecordingResult Finish();

  // Saves a spool left behind by a recording that never finished to `path`, as Finish saves a
  // recording and with the same outputs; the spool is deleted once saved.
  TRecordingResult SaveLeftOver(TSpoolFile spool, const std::string& path);

  // The save's progress, `percent` 0..100 (`stage` is not used): raised as OnProgress at multiples
  // of 5, each time letting pending window messages run.
  void OnOptimizeProgress(int stage, int percent);

  int FrameTotal() const { return frameTotal_; }
  bool IsFinishing() const { return finishing_; }

 private:
  void StartStore();
  void MustStop(const std::string& reason);
  TRecordingResult Save(TSpoolFile& spool, const std::string& path);
  TRecordingResult Done(const TRecordingResult& result);

  std::optional<TBitmap> stagingBitmap_;
  std::unique_ptr<TFrameStore> store_;
  int frameTotal_ = 0;
  bool finishing_ = false;
  bool stopped_ = false;
};

}  // namespace quillon
