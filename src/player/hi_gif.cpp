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
  if (!fileName && FileNameInput) fileName = FileNameInput();
  if (!fileName) fileName = SourceFile;
  const std::string path = ResolveFileName(*fileName);
  std::error_code error;
  // Regular files only (links followed): reading a FIFO or a device could block for ever.
  if (!std::filesystem::is_regular_file(path, error)) return;

  gif_.Reset();
  composedIndex_ = -1;
  state_ = TComposeState();
  keys_.Clear();
  gif_.DecodedBudget = CacheBudget / 4 * 3;
  keys_.Budget = CacheBudget / 4;

  gif_.ParseGif(path);
  if (OnOpened) OnOpened();
  fill_ = FillColor;

  if (gif_.FrameCount() > 0) StartPlayback();
}

void THIGif::StartPlayback() {
  gif_.CurrentIndex = gif_.CurrentIndex - 1 < gif_.FrameCount() ? gif_.CurrentIndex - 1 : 0;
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
  timer_->SetInterval(std::max(10, stored == 0 ? FallbackDelay : stored));
  Output();
  if (count < 2) timer_->SetEnabled(false);
}

void THIGif::Pause() {
  timer_->SetEnabled(false);
}

void THIGif::Resume() {
  timer_->SetEnabled(true);
}

void THIGif::SeekFrame(int frame) {
  const int count = gif_.FrameCount();
  if (count == 0) return;
  timer_->SetEnabled(false);
  const int n = std::max(0, frame);
  gif_.CurrentIndex = n - 1 < count ? n - 1 : 0;
  NextFrame();
}

void THIGif::Output() {
  ComposeTo();
  // The picture on the fill colour is made only for someone who takes it.
  if (!OnFrame) return;
  TBitmap picture(gif_.CanvasWidth, gif_.CanvasHeight, TPixelFormat::Pf24);
  FillRect(picture, 0, 0, picture.Width(), picture.Height(), fill_);
  DrawThroughMask(state_.Composite, CompositeMask(), picture, 0, 0);
  OnFrame(picture);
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
  if (d == TDisposal::RestorePrevious && !state_.HasSaved) d = TDisposal::RestoreBackground;
  return d;
}

void THIGif::ComposeTo() {
  const int count = gif_.FrameCount();
  if (count == 0) return;
  const int current = std::clamp(gif_.CurrentIndex, 0, count - 1);
  ComposeStart(current);
  while (composedIndex_ < current) {
    ComposeNext();
    keys_.Offer(composedIndex_, state_);
  }
}

void THIGif::ComposeStart(int index) {
  const bool goesOn = composedIndex_ >= 0 && composedIndex_ <= index;
  int keyIndex = 0;
  const TComposeState* key = keys_.AtOrBefore(index, keyIndex);
  if (key && (!goesOn || keyIndex > composedIndex_)) {
    state_ = *key;
    composedIndex_ = keyIndex;
  } else if (!goesOn) {
    ResetComposite();
  }
}

// Every pass starts alike, so that a picture composed in any pass, kept or not, is the same.
void THIGif::ResetComposite() {
  const int width = gif_.CanvasWidth, height = gif_.CanvasHeight;
  if (state_.Composite.Width() != width || state_.Composite.Height() != height)
    state_.Composite = TBitmap(width, height, TPixelFormat::Pf24);
  if (!gif_.FirstHasTransparency)
    state_.Mask.reset();
  else if (!state_.Mask)
    state_.Mask.emplace(width, height, true);
  else
    state_.Mask->Fill(0, 0, width, height, true);
  composedIndex_ = 0;
  state_.HasSaved = false;
  TPlaybackFrame& first = *gif_.Frame(0);
  FillRect(state_.Composite, 0, 0, width, height, gif_.BackgroundRgb());
  gif_.DrawFrame(first, state_.Composite, first.Left, first.Top);
  if (state_.Mask) MergeFrameMask(first);
}

// Clears frame k away as its disposal says and draws frame k + 1.
void THIGif::ComposeNext() {
  const int k = composedIndex_;
  const TPlaybackFrame& done = *gif_.Frame(k);
  // The mask appears once a frame with transparent pixels has been drawn: all covered so far.
  if (done.MaskUsed() && !state_.Mask)
    state_.Mask.emplace(gif_.CanvasWidth, gif_.CanvasHeight, false);
  TPlaybackFrame& next = *gif_.Frame(k + 1);
  switch (DisposalAfter(k)) {
    case TDisposal::RestoreBackground:
      FillRect(state_.Composite, done.Left, done.Top, done.Width, done.Height,
               gif_.BackgroundRgb());
      if (state_.Mask) {
        gif_.FrameImage(next);
        state_.Mask->Fill(done.Left, done.Top, done.Width, done.Height, next.HasMask());
      }
      break;
    case TDisposal::RestorePrevious:
      state_.Composite = state_.Saved;
      if (state_.Mask) state_.Mask = state_.SavedMask;
      break;
    default:  // kept, and the reserved values: the frame stays
      break;
  }
  composedIndex_ = k + 1;
  if (next.Disposal == TDisposal::RestorePrevious) {
    state_.HasSaved = true;
    state_.Saved = state_.Composite;
    state_.SavedMask = state_.Mask;
  }
  gif_.DrawFrame(next, state_.Composite, next.Left, next.Top);
  if (state_.Mask) MergeFrameMask(next);
}

void THIGif::MergeFrameMask(const TPlaybackFrame& frame) {
  TFrameMask& mask = *state_.Mask;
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
