#include "player/hi_gif.h"

#include <algorithm>
#include <filesystem>

#include "shared/program_folder.h"

namespace quillon {

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

template <typename T>
T ReadInput(const std::function<std::optional<T>()>& input, T fallback) {
  if (input)
    if (std::optional<T> value = input()) return *value;
  return fallback;
}

}  // namespace

THIGif::THIGif(std::unique_ptr<TFrameTimer> timer) : timer_(std::move(timer)) {
  gif_.UseMasks = true;
  timer_->SetEnabled(false);
  timer_->SetOnTimer([this] { NextFrame(); });
}

THIGif::~THIGif() {
  timer_->SetEnabled(false);
  timer_->SetOnTimer(nullptr);
}

std::string THIGif::ResolveFileName(const std::string& name) {
  std::string path = name;
  std::error_code error;
  std::string temp = std::filesystem::temp_directory_path(error).string();
  if (error) temp = "/tmp";
  ReplaceAll(path, "%windir%", "/usr");
  ReplaceAll(path, "%tmpdir%", temp);
  ReplaceAll(path, "%sysdir%", "/usr/lib");
  if (path.find('/') == std::string::npos) path = ProgramFolder() + path;
  return path;
}

void THIGif::OpenFile(std::optional<std::string> fileName) {
  timer_->SetEnabled(false);
  if (!fileName) fileName = ReadInput(FileNameInput, SourceFile);
  const std::string path = ResolveFileName(*fileName);
  std::error_code error;
  // Regular files only (links followed): reading a FIFO or a device could block for ever.
  if (!std::filesystem::is_regular_file(path, error)) return;

  gif_.Reset();
  composedIndex_ = -1;
  hasComposite_ = false;
  composite_ = TBitmap();
  compositeMask_.reset();
  hasSaved_ = false;
  savedComposite_ = TBitmap();
  savedMask_.reset();

  gif_.ParseGif(path);
  if (OnOpened) OnOpened();
  target_ = TargetBitmapInput ? TargetBitmapInput() : nullptr;
  if (!target_) target_ = TargetBitmap;
  targetWindow_ = TargetWindowInput ? TargetWindowInput() : nullptr;
  if (!targetWindow_) targetWindow_ = TargetWindow;
  fill_ = ReadInput(FillColorInput, FillColor);
  offsetX_ = ReadInput(OffsetXInput, OffsetX);
  offsetY_ = ReadInput(OffsetYInput, OffsetY);

  if (gif_.FrameCount() > 0) StartPlayback();
}

void THIGif::StartPlayback() {
  backdrop_ = TBitmap(gif_.CanvasWidth, gif_.CanvasHeight, TPixelFormat::Pf24);
  gif_.CurrentIndex = gif_.CurrentIndex - 1 < gif_.FrameCount() ? gif_.CurrentIndex - 1 : 0;
  switch (OutputMode) {
    case TOutputMode::TargetBitmap:
      if (!target_ || target_->IsEmpty()) return;
      for (int y = 0; y < backdrop_.Height(); ++y)
        for (int x = 0; x < backdrop_.Width(); ++x) {
          const int tx = offsetX_ + x, ty = offsetY_ + y;
          if (tx >= 0 && ty >= 0 && tx < target_->Width() && ty < target_->Height())
            backdrop_.SetPixelColor(x, y, target_->PixelColor(tx, ty));
        }
      break;
    case TOutputMode::TargetWindow:
      if (!targetWindow_) return;
      backdrop_.Draw(
          targetWindow_->GrabPixels(offsetX_, offsetY_, backdrop_.Width(), backdrop_.Height()), 0,
          0);
      break;
    case TOutputMode::NewBitmap:
      break;
  }
  if (AutoPlay) timer_->SetEnabled(true);
  NextFrame();
}

void THIGif::NextFrame() {
  const int count = gif_.FrameCount();
  if (count == 0) {
    timer_->SetEnabled(false);
    return;
  }
  gif_.CurrentIndex = gif_.CurrentIndex + 1 >= count ? 0 : std::max(gif_.CurrentIndex + 1, 0);
  const int stored = gif_.Frame(gif_.CurrentIndex)->DelayMs;
  int delay = ReadInput(DelayInput, stored);
  if (delay == 0 && stored < 10) delay = FallbackDelay;
  timer_->SetInterval(delay != 0 ? std::max(10, delay) : std::max(10, stored));
  Output();
  if (count < 2) timer_->SetEnabled(false);
}

void THIGif::Pause() {
  timer_->SetEnabled(false);
}

void THIGif::Resume() {
  timer_->SetEnabled(true);
}

void THIGif::SeekFrame(std::optional<int> frame) {
  const int count = gif_.FrameCount();
  if (count == 0) return;
  timer_->SetEnabled(false);
  const int n = std::max(0, frame ? *frame : ReadInput(FrameNumberInput, 0));
  gif_.CurrentIndex = n - 1 < count ? n - 1 : 0;
  NextFrame();
}

void THIGif::DrawComposite(TBitmap& target, int x, int y) const {
  DrawThroughMask(composite_, compositeMask_ ? &*compositeMask_ : nullptr, target, x, y);
}

void THIGif::Output() {
  switch (OutputMode) {
    case TOutputMode::NewBitmap: {
      TBitmap picture(gif_.CanvasWidth, gif_.CanvasHeight, TPixelFormat::Pf24);
      FillRect(picture, 0, 0, picture.Width(), picture.Height(), fill_);
      ComposeTo();
      DrawComposite(picture, 0, 0);
      if (OnFrame) OnFrame(&picture);
      break;
    }
    case TOutputMode::TargetBitmap:
      if (!target_ || target_->IsEmpty()) return;
      ComposeTo();
      target_->Draw(backdrop_, offsetX_, offsetY_);
      if (target_->PixelFormat() == TPixelFormat::Pf24) {
        DrawComposite(*target_, offsetX_, offsetY_);
      } else {
        TBitmap picture = backdrop_;
        DrawComposite(picture, 0, 0);
        target_->Draw(picture, offsetX_, offsetY_);
      }
      if (OnFrame) OnFrame(nullptr);
      break;
    case TOutputMode::TargetWindow: {
      if (!targetWindow_) return;
      ComposeTo();
      TBitmap picture = backdrop_;
      DrawComposite(picture, 0, 0);
      targetWindow_->PaintPixels(picture, offsetX_, offsetY_);
      if (OnFrame) OnFrame(nullptr);
      break;
    }
  }
}

// How frame `index` is cleared away before the next frame is drawn.
TDisposal THIGif::DisposalAfter(int index) {
  TDisposal d = gif_.Frame(index)->Disposal;
  // "No disposal given" repeats the nearest earlier frame's choice.
  for (int j = index - 1; d == TDisposal::Unspecified && j >= 0; --j) d = gif_.Frame(j)->Disposal;
  // With none given at all the frame stays: clearing under the next frame would only show if
  // that frame is later restored away, and then it must give back this frame, not a hole.
  if (d == TDisposal::Unspecified) d = TDisposal::Keep;
  // Restoring needs a saved picture; before the first frame there is only the background.
  if (d == TDisposal::RestorePrevious && !hasSaved_) d = TDisposal::RestoreBackground;
  return d;
}

void THIGif::ComposeTo() {
  const int count = gif_.FrameCount();
  if (count == 0) return;
  if (!hasComposite_) {
    hasComposite_ = true;
    composite_ = TBitmap(gif_.CanvasWidth, gif_.CanvasHeight, TPixelFormat::Pf24);
    if (gif_.FirstHasTransparency)
      compositeMask_.emplace(gif_.CanvasWidth, gif_.CanvasHeight, true);
    composedIndex_ = -1;
  }
  if (composedIndex_ >= 0 && gif_.Frame(composedIndex_)->MaskUsed() && !compositeMask_)
    compositeMask_.emplace(gif_.CanvasWidth, gif_.CanvasHeight, false);
  const int current = gif_.CurrentIndex;
  if (composedIndex_ < 0 || current < composedIndex_) ResetComposite();

  const TRgb back = gif_.BackgroundRgb();
  while (composedIndex_ < std::min(current, count)) {
    const int k = composedIndex_;
    const TPlaybackFrame& done = *gif_.Frame(k);
    TPlaybackFrame& next = *gif_.Frame(k + 1);
    switch (DisposalAfter(k)) {
      case TDisposal::RestoreBackground:
        FillRect(composite_, done.Left, done.Top, done.Width, done.Height, back);
        if (compositeMask_) {
          gif_.FrameImage(next);
          compositeMask_->Fill(done.Left, done.Top, done.Width, done.Height, next.HasMask());
        }
        break;
      case TDisposal::RestorePrevious:
        composite_ = savedComposite_;
        if (compositeMask_) compositeMask_ = savedMask_;
        break;
      default:  // kept, and the reserved values: the frame stays
        break;
    }
    composedIndex_ = k + 1;
    if (next.Disposal == TDisposal::RestorePrevious) {
      hasSaved_ = true;
      savedComposite_ = composite_;
      savedMask_ = compositeMask_;
    }
    gif_.DrawFrame(next, composite_, next.Left, next.Top);
    if (compositeMask_) MergeFrameMask(next);
  }
}

void THIGif::ResetComposite() {
  composedIndex_ = 0;
  hasSaved_ = false;
  TPlaybackFrame& first = *gif_.Frame(0);
  const TRgb back = gif_.BackgroundRgb();
  FillRect(composite_, 0, 0, composite_.Width(), composite_.Height(), back);
  if (compositeMask_)
    compositeMask_->Fill(0, 0, compositeMask_->Width(), compositeMask_->Height(), true);
  gif_.DrawFrame(first, composite_, first.Left, first.Top);
  if (compositeMask_) MergeFrameMask(first);
}

void THIGif::MergeFrameMask(const TPlaybackFrame& frame) {
  TFrameMask& mask = *compositeMask_;
  if (!frame.HasMask()) {
    mask.Fill(frame.Left, frame.Top, frame.Width, frame.Height, false);
    return;
  }
  // A point stays see-through only where the new frame is see-through too.
  const TFrameMask& own = frame.Mask();
  for (int y = 0; y < own.Height(); ++y) {
    const uint8_t* in = own.Row(y);
    uint8_t* out = mask.Row(frame.ImageTop() + y) + frame.ImageLeft();
    for (int x = 0; x < own.Width(); ++x) out[x] &= in[x];
  }
}

}  // namespace quillon
