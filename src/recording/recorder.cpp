/*
 * Turns capture ticks into frames kept by a frame store, then writes them out as a GIF. The first
 * non-empty capture fixes a staging bitmap's size and pixel format and opens the store on a new
 * spool file. Later captures go to the store as they are, or are first drawn onto the staging
 * bitmap. A store or memory failure goes through MustStop, and its stopped_ flag makes later ticks
 * return at once. Finish calls TakeSpool, which clears all per-recording state and closes the
 * store, then saves the spool with WriteRecording; Done hides the label and bar before raising
 * OnDone.
 */
#include "recording/recorder.h"

#include <ctime>
#include <exception>
#include <new>
#include <utility>

#include "recording/frame_store.h"
#include "shared/frame_delay.h"
#include "shared/program_folder.h"
#include "shared/raise.h"

namespace quillon {

TRecorder::TRecorder() = default;
TRecorder::~TRecorder() = default;

bool TRecorder::WantsFullColor() const {
  return Options.Reduction != TReductionMode::Windows256;
}

void TRecorder::AddCapturedFrame(const TBitmap& bitmap, std::optional<uint16_t> delayCs) {
  // After MustStop, every tick returns here until TakeSpool clears stopped_.
  if (stopped_) return;
  try {
    if (!stagingBitmap_) {
      // An empty first capture starts nothing, so the next tick tries again to fix the size.
      if (bitmap.IsEmpty()) return;
      // The format follows WantsFullColor at the first capture; the staging bitmap then keeps its
      // size and format until TakeSpool drops it.
      stagingBitmap_.emplace(bitmap.Width(), bitmap.Height(),
                             WantsFullColor() ? TPixelFormat::Pf32 : TPixelFormat::Pf8);
      StartStore();
      // StartStore reports its own failure through MustStop and leaves store_ null; stopped_ is
      // then set, so later ticks return at the top.
      if (!store_) return;
    }
    // A capture already in the recording's size and layout goes to the store as it is.
    const TBitmap& staging = *stagingBitmap_;
    // The palette is compared too, so an 8-bit capture with another palette is redrawn rather than
    // stored as it is.
    const bool asItIs = bitmap.Width() == staging.Width() && bitmap.Height() == staging.Height() &&
                        bitmap.PixelFormat() == staging.PixelFormat() &&
                        bitmap.Palette() == staging.Palette();
    // The staging bitmap's size never changes, so a capture of another size is drawn at its
    // top-left corner.
    if (!asItIs) stagingBitmap_->Draw(bitmap, 0, 0);
    const TBitmap& frame = asItIs ? bitmap : staging;
    // frameTotal_ grows only when Add accepts the frame; a frame with no delay of its own gets
    // TimerDelayCs of the capture period.
    if (store_->Add(frame.Row(0), frame.Stride(), delayCs.value_or(TimerDelayCs(Options.TimerMs))))
      ++frameTotal_;
    // Checked after every Add; MustStop sets stopped_, so a store failure is reported from a tick
    // only once.
    if (const std::string failure = store_->Failure(); !failure.empty()) return MustStop(failure);
    std::string count = "Count - " + std::to_string(frameTotal_);
    if (const size_t dropped = store_->DroppedFrames())
      count += " (" + std::to_string(dropped) + " dropped)";
    Raise(OnLabelVisible, true);
    Raise(OnCountText, count);
  } catch (const std::bad_alloc&) {
    CaptureOutOfMemory();
  }
}

void TRecorder::CaptureOutOfMemory() {
  // The guard keeps OnMustStop to a single call per recording.
  if (!stopped_) MustStop(kNoMemoryToRecord);
}

void TRecorder::StartStore() {
  const std::string folder = SpoolFolder.empty() ? ProgramFolder() : SpoolFolder;
  TFrameStore::TOptions options;
  options.Overflow =
      DropFramesWhenBehind ? TFrameStore::TOverflow::Drop : TFrameStore::TOverflow::Wait;
  // Frames that wait for the store need no more than a short queue to keep its worker busy;
  // every frame queued is a frame of memory.
  if (!DropFramesWhenBehind) options.QueueBound = 2;
  const TPixelKind kind = stagingBitmap_->PixelFormat() == TPixelFormat::Pf32
                              ? TPixelKind::Color32
                              : TPixelKind::Halftone8;
  // The spool header records the frame size, the pixel kind matching the staging format, and the
  // start time in seconds.
  const TSpoolHeader header{stagingBitmap_->Width(), stagingBitmap_->Height(), kind,
                            int64_t(std::time(nullptr))};
  try {
    // Both create calls throw std::runtime_error with a message for the user, which reaches
    // OnMustStop through the second handler.
    store_ = std::make_unique<TFrameStore>(
        AnonymousSpool ? TSpoolFile::CreateAnonymous(folder) : TSpoolFile::CreateNamed(folder),
        header, options);
  } catch (const std::bad_alloc&) {
    MustStop(kNoMemoryToRecord);
  } catch (const std::exception& error) {
    MustStop(error.what());
  }
}

void TRecorder::MustStop(const std::string& reason) {
  stopped_ = true;
  Raise(OnMustStop, reason);
}

std::optional<TSpoolFile> TRecorder::TakeSpool() {
  // All per-recording state is reset before anything else, so the next AddCapturedFrame starts a
  // new recording even when no store existed.
  frameTotal_ = 0;
  // True when a tick already raised OnMustStop, so the check below does not raise it a second
  // time.
  const bool stopReported = std::exchange(stopped_, false);
  stagingBitmap_.reset();
  const std::unique_ptr<TFrameStore> store = std::move(store_);
  // No store means no capture ever opened one.
  if (!store) return std::nullopt;
  store->Close();
  // The spool may have failed after the last tick: the frames after are not in the file.
  if (const std::string failure = store->Failure(); !failure.empty() && !stopReported)
    Raise(OnMustStop, failure);
  // The file is moved out before the store is destroyed at return.
  return std::move(store->File());
}

TRecordingResult TRecorder::Finish() {
  std::optional<TSpoolFile> spool = TakeSpool();
  // With no spool, Done({}) gives Outcome NothingRecorded with an empty Path.
  return spool ? SaveLeftOver(std::move(*spool), Options.OutputPath) : Done({});
}

TRecordingResult TRecorder::SaveLeftOver(TSpoolFile spool, const std::string& path) {
  Raise(OnProgressVisible, true);
  TWriteControl control;
  control.Progress = [this](int percent) { Raise(OnProgress, percent); };
  return Done(WriteRecording(spool, Options, path, control));
}

TRecordingResult TRecorder::Done(const TRecordingResult& result) {
  // Both are hidden before OnDone, the order the OnDone callback relies on.
  Raise(OnProgressVisible, false);
  Raise(OnLabelVisible, false);
  Raise(OnDone, result);
  return result;
}

}  // namespace quillon
