#include "recording/recorder.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <utility>

#include "gif/gif_image.h"
#include "gif/recording_save.h"
#include "gif/reduced_frame_source.h"
#include "gif/size_budget.h"
#include "recording/frame_store.h"
#include "recording/spool_reader.h"
#include "shared/frame_delay.h"
#include "shared/program_folder.h"
#include "shared/raise.h"

namespace quillon {

namespace {

// Clears a flag when the scope ends, also by an exception.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

TRecorder::TRecorder() = default;
TRecorder::~TRecorder() = default;

bool TRecorder::WantsFullColor() const {
  return Options.Reduction != TReductionMode::Windows256;
}

void TRecorder::AddCapturedFrame(const TBitmap& bitmap, std::optional<uint16_t> delayCs) {
  if (finishing_ || stopped_) return;
  try {
    if (!stagingBitmap_) {
      if (bitmap.IsEmpty()) return;
      stagingBitmap_.emplace(bitmap.Width(), bitmap.Height(),
                             WantsFullColor() ? TPixelFormat::Pf32 : TPixelFormat::Pf8);
      StartStore();
      if (!store_) return;
    }
    stagingBitmap_->Draw(bitmap, 0, 0);
    if (store_->Add(stagingBitmap_->Row(0), stagingBitmap_->Stride(),
                    delayCs.value_or(TimerDelayCs(Options.TimerMs))))
      ++frameTotal_;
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
  if (!stopped_) MustStop(kNoMemoryToRecord);
}

void TRecorder::StartStore() {
  const std::string folder = SpoolFolder.empty() ? ProgramFolder() : SpoolFolder;
  TFrameStore::TOptions options;
  options.Overflow =
      DropFramesWhenBehind ? TFrameStore::TOverflow::Drop : TFrameStore::TOverflow::Wait;
  const TPixelKind kind = stagingBitmap_->PixelFormat() == TPixelFormat::Pf32
                              ? TPixelKind::Color32
                              : TPixelKind::Halftone8;
  const TSpoolHeader header{stagingBitmap_->Width(), stagingBitmap_->Height(), kind,
                            int64_t(std::time(nullptr))};
  try {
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

TRecordingResult TRecorder::Finish() {
  if (finishing_) return {};
  TFlagScope finishing(finishing_);
  TRecordingResult result;
  result.FrameCount = frameTotal_;
  frameTotal_ = 0;
  const bool stopReported = std::exchange(stopped_, false);
  stagingBitmap_.reset();
  if (const std::unique_ptr<TFrameStore> store = std::move(store_)) {
    store->Close();
    // The spool may have failed after the last tick: the frames after are not in the file.
    if (const std::string failure = store->Failure(); !failure.empty() && !stopReported)
      Raise(OnMustStop, failure);
    result = Save(store->File(), Options.OutputPath);
  }
  return Done(result);
}

TRecordingResult TRecorder::SaveLeftOver(TSpoolFile spool, const std::string& path) {
  if (finishing_) return {};
  TFlagScope finishing(finishing_);
  return Done(Save(spool, path));
}

TRecordingResult TRecorder::Save(TSpoolFile& spool, const std::string& path) {
  TRecordingResult result;
  result.Path = path;
  try {
    TSpoolReader frames(spool.Fd());
    result.FrameCount = int(frames.FrameCount());
    if (frames.FrameCount() == 0) {
      spool.Remove();
      return {};
    }
    Raise(OnProgressVisible, true);
    TSaveOptions options;
    options.Flags = Options.Flags;
    // A step's 0..100 as the part of the bar from `from`, `share` wide.
    const auto barPart = [this](int from, int share) {
      return [this, from, share](int percent) {
        OnOptimizeProgress(int(TProgressStage::Running), from + percent * share / 100);
      };
    };
    options.Progress = barPart(0, 100);
    if (Options.Output != TOutputSteps{}) {
      // A recording over its budget is still written, and the result says so.
      const TOutputResult output = SaveOutput(frames, Options.Reduction, Options.Output, options,
                                              path, Options.Publish, true);
      result.Path = output.Path;
      result.Summary = output.Summary;
      result.OverBudget = output.OverBudget;
    } else if (frames.Header().Kind == TPixelKind::Color32) {
      // The palette's pass over the frames is the first third of the bar.
      TReducedFrameSource reduced(frames, Options.Reduction, barPart(0, 33));
      options.Progress = barPart(33, 67);
      result.Path = SaveRecording(reduced, options, path, Options.Publish);
    } else {
      result.Path = SaveRecording(frames, options, path, Options.Publish);
    }
    result.Outcome = TRecordingOutcome::Saved;
    spool.Remove();
  } catch (const std::bad_alloc&) {
    result.Outcome = TRecordingOutcome::Failed;
    result.Reason = "Not enough memory";
  } catch (const std::exception& error) {
    result.Outcome = TRecordingOutcome::Failed;
    result.Reason = error.what();
  }
  return result;
}

TRecordingResult TRecorder::Done(const TRecordingResult& result) {
  Raise(OnProgressVisible, false);
  Raise(OnLabelVisible, false);
  Raise(OnDone, result);
  return result;
}

void TRecorder::OnOptimizeProgress(int, int percent) {
  if (percent % 5 != 0) return;
  Raise(OnProgress, percent);
  Raise(RunPendingMessages);
}

}  // namespace quillon
