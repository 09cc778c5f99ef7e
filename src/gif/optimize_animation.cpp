// The animation optimiser: its steps in their fixed order, with progress.

#include <algorithm>
#include <memory>
#include <optional>

#include "gif/gif_optimizer.h"

namespace quillon {

namespace {

// Whether the two frames overlap; `aCovered` tells whether b lies over all of a.
bool Intersects(const TGIFSubImage& a, const TGIFSubImage& b, bool& aCovered) {
  const TPixelRect overlap = Intersection(a.Bounds(), b.Bounds());
  if (overlap.IsEmpty()) return false;
  aCovered = overlap == a.Bounds();
  return true;
}

bool ShowsTransparentPixel(const TGIFSubImage& frame, uint8_t t) {
  return std::find(frame.Pixels.begin(), frame.Pixels.end(), t) != frame.Pixels.end();
}

// Extensions the Cleanup step removes from a frame: comments, plain text, unknown applications,
// and the loop extension anywhere but on the first frame of an animation.
bool IsRemovable(const TGIFExtension& extension, bool onFirstFrameOfAnimation) {
  if (dynamic_cast<const TGIFCommentExtension*>(&extension) ||
      dynamic_cast<const TGIFTextExtension*>(&extension) ||
      dynamic_cast<const TGIFUnknownAppExtension*>(&extension))
    return true;
  return dynamic_cast<const TGIFAppExtNSLoop*>(&extension) && !onFirstFrameOfAnimation;
}

class TAnimationOptimizer {
 public:
  TAnimationOptimizer(TGIFImage& document, TOptimizationFlags flags)
      : document_(document),
        flags_(flags),
        frameCount_(document.Frames.Count()),
        total_(6 * int64_t(frameCount_)) {}

  void Run() {
    Report(TProgressStage::Start);
    if (flags_ & ooColorMap) SortColorMaps();
    if (flags_ & ooCleanup) {
      ClearUnusedTransparency();
      KeepNeededDisposals();
    } else {
      step_ += 2 * int64_t(frameCount_);
    }
    if (flags_ & ooMerge)
      MergeFrames();
    else
      step_ += frameCount_;
    if (flags_ & ooCrop)
      CropFrames();
    else
      step_ += Frames().Count();
    step_ += Frames().Count();
    if (flags_ & ooCleanup) RemoveUnneededBlocks();
  }

  void Report(TProgressStage stage) {
    document_.ReportProgress(stage, RoundedPercent(step_, total_), gif_progress::kOptimizing);
  }

 private:
  TGIFImageList& Frames() { return document_.Frames; }

  void SortColorMaps() {
    if (document_.Header.GlobalTable.Count() > 0) document_.Header.GlobalTable.SortByUsage();
    for (TGIFSubImage* frame : Frames()) {
      ++step_;
      if (frame->LocalTable.Count() > 0) {
        frame->LocalTable.SortByUsage();
        Report(TProgressStage::Running);
      }
    }
  }

  void ClearUnusedTransparency() {
    for (TGIFSubImage* frame : Frames()) {
      ++step_;
      const std::optional<uint8_t> transparent = frame->TransparentIndex();
      if (transparent && !ShowsTransparentPixel(*frame, *transparent)) {
        frame->ControlExtension->MarkTransparent(false);
        Report(TProgressStage::Running);
      }
    }
  }

  // A frame that is cleared away right before an opaque frame paints over all of it can simply
  // stay: nothing of it remains visible either way. Not when that frame restores the screen
  // afterwards, as the cleared state is what it restores.
  void KeepNeededDisposals() {
    for (int i = 0; i + 1 < frameCount_; ++i) {
      ++step_;
      TGIFSubImage& frame = *Frames()[i];
      const TGIFSubImage& next = *Frames()[i + 1];
      if (!frame.ControlExtension || next.HasTransparency) continue;
      const TDisposal disposal = frame.Disposal();
      bool covered = false;
      if ((disposal != TDisposal::RestoreBackground && disposal != TDisposal::RestorePrevious) ||
          !Intersects(frame, next, covered))
        continue;
      const bool nextRestores = next.Disposal() == TDisposal::RestorePrevious;
      if (covered && !nextRestores) frame.ControlExtension->ChangeDisposal(TDisposal::Unspecified);
      Report(TProgressStage::Running);
    }
  }

  // From the last frame backward, so every frame is compared with its partner's pixels before
  // the partner itself changes.
  void MergeFrames() {
    for (int k = Frames().Count() - 1; k >= 1; --k) {
      ++step_;
      int partner = k - 1;
      while (partner > 0 && Frames()[partner]->Disposal() == TDisposal::RestorePrevious) --partner;
      MergeWithPrevious(*Frames()[k], Frames()[partner]);
      Report(TProgressStage::Running);
    }
  }

  // A frame cropped to nothing is deleted and its display time goes to the frame before it, so
  // the animation keeps its timing. When that frame is cleared away after its own time (or there
  // is none), the screen of the empty frame is one no other frame shows: it stays as one
  // transparent pixel instead.
  void CropFrames() {
    for (int k = Frames().Count() - 1; k >= 0; --k) {
      ++step_;
      TGIFSubImage& frame = *Frames()[k];
      // A frame cleared to the background afterwards clears its whole rectangle, transparent
      // border included, so cropping it would change what stays on screen.
      const std::optional<uint8_t> transparent = frame.TransparentIndex();
      if (frame.IsEmpty() || !transparent || frame.Disposal() == TDisposal::RestoreBackground)
        continue;
      const TGIFSubImage* previous = k > 0 ? Frames()[k - 1] : nullptr;
      if (IsFullyTransparent(frame, *transparent) &&
          (!previous || IsDisposedOf(previous->Disposal()))) {
        KeepOneTransparentPixel(frame, *transparent);
      } else {
        const uint16_t delay = frame.ControlExtension->Delay();
        CropTransparentBorder(frame);
        if (frame.IsEmpty()) {
          AddDelay(*Frames()[k - 1], delay);
          Frames().DeleteAt(k);
        }
      }
      Report(TProgressStage::Running);
    }
  }

  static bool IsFullyTransparent(const TGIFSubImage& frame, uint8_t t) {
    return std::all_of(frame.Pixels.begin(), frame.Pixels.end(), [t](uint8_t p) { return p == t; });
  }

  static void KeepOneTransparentPixel(TGIFSubImage& frame, uint8_t t) {
    frame.Pixels.assign(1, t);
    frame.Descriptor.Width = 1;
    frame.Descriptor.Height = 1;
  }

  static void AddDelay(TGIFSubImage& frame, uint16_t delay) {
    if (delay == 0) return;
    if (!frame.ControlExtension)
      frame.ExtList.Append(std::make_unique<TGIFGraphicControlExtension>(frame));
    TGIFGraphicControlExtension& control = *frame.ControlExtension;
    control.SetDelay(uint16_t(std::min(int(control.Delay()) + delay, 65535)));
  }

  void RemoveUnneededBlocks() {
    for (int k = Frames().Count() - 1; k >= 0; --k) {
      TGIFSubImage& frame = *Frames()[k];
      const bool firstOfAnimation = k == 0 && Frames().Count() > 1;
      for (int e = frame.ExtList.Count() - 1; e >= 0; --e)
        if (IsRemovable(*frame.ExtList[e], firstOfAnimation)) frame.ExtList.DeleteAt(e);
      const bool single = Frames().Count() == 1;
      if (TGIFGraphicControlExtension* control = frame.ControlExtension)
        if ((control->Delay() == 0 || single) && !frame.HasTransparency && !control->UserInput() &&
            (!IsDisposedOf(control->Disposal()) || single))
          frame.ExtList.DeleteAt(frame.ExtList.IndexOf(control));
      if (frame.IsEmpty() && frame.ExtList.Count() == 0) Frames().DeleteAt(k);
    }
    Report(TProgressStage::Running);
  }

  TGIFImage& document_;
  const TOptimizationFlags flags_;
  const int frameCount_;
  const int64_t total_;
  int64_t step_ = 0;
};

}  // namespace

void OptimizeAnimation(TGIFImage& document, TOptimizationFlags flags, TReductionMode, TDitherMode,
                       int) {
  if (document.IsEmpty()) return;
  TAnimationOptimizer optimizer(document, flags);
  TProgressScope progress(document, gif_progress::kOptimizing, false);
  optimizer.Run();
  progress.Succeeded();
}

}  // namespace quillon
