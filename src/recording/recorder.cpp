#include "recording/recorder.h"

#include <exception>
#include <new>

#include "gif/document_frame_source.h"
#include "gif/gif_image.h"
#include "gif/recording_save.h"
#include "shared/halftone_palette.h"

namespace quillon {

namespace {

template <class Callback, class... Args>
void Raise(const Callback& callback, Args&&... args) {
  if (callback) callback(std::forward<Args>(args)...);
}

// Clears a flag when the scope ends, also by an exception.
struct TFlagScope {
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }
  bool& flag_;
};

}  // namespace

TRecorder::TRecorder() = default;
TRecorder::~TRecorder() = default;

void TRecorder::AddCapturedFrame(const TBitmap& bitmap) {
  if (finishing_) return;
  if (!StagingBitmap_) {
    StagingBitmap_.emplace();
    StagingBitmap_->SetWidth(bitmap.Width());
    StagingBitmap_->SetHeight(bitmap.Height());
    StagingBitmap_->SetPixelFormat(TPixelFormat::Pf8);
    assembler_.BeginDocument();
  }
  StagingBitmap_->Draw(bitmap, 0, 0);
  assembler_.AppendFrame(*StagingBitmap_, timer_.AsInt());
  ++FrameTotal_;
  Raise(OnLabelVisible, true);
  Raise(OnCountText, "Count - " + std::to_string(FrameTotal_));
}

TRecordingResult TRecorder::Finish() {
  if (finishing_) return {};
  TFlagScope finishing(finishing_);

  TOptimizationFlags flags = 0;
  if (crop_.AsInt() == 1) flags |= ooCrop;
  if (merge_.AsInt() == 1) flags |= ooMerge;
  if (cleanup_.AsInt() == 1) flags |= ooCleanup;
  if (colorMap_.AsInt() == 1) flags |= ooColorMap;
  TRecordingResult result;
  result.FrameCount = FrameTotal_;
  FrameTotal_ = 0;
  std::unique_ptr<TGIFImage> document = assembler_.TakeDocument();

  if (document && !document->IsEmpty()) {
    result.Path = outputPath_.AsText();
    Raise(OnProgressVisible, true);
    TSaveOptions options;
    options.Flags = flags;
    options.Progress = [this](int percent) {
      OnOptimizeProgress(int(TProgressStage::Running), percent);
    };
    try {
      TDocumentFrameSource frames(*document);
      SaveRecording(frames, options, result.Path);
      result.Outcome = TRecordingOutcome::Saved;
    } catch (const std::bad_alloc&) {
      result.Outcome = TRecordingOutcome::Failed;
      result.Reason = "Not enough memory";
    } catch (const std::exception& error) {
      result.Outcome = TRecordingOutcome::Failed;
      result.Reason = error.what();
    }
  }
  document.reset();
  StagingBitmap_.reset();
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
