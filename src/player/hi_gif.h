#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "player/key_canvases.h"
#include "player/playback_gif.h"
#include "shared/bitmap.h"
#include "shared/frame_timer.h"
#include "shared/rgb.h"

namespace quillon {

// Plays an animated GIF: composes its frames one after another on a raster of the logical screen
// size and hands a new picture to OnFrame at every step of its timer. Playback repeats without end.
// Any file plays in bounded memory: decoded frames and copies of composed pictures are kept within
// a budget, and whatever is not kept is made again from the nearest copy before it.
class THIGif {
 public:
  explicit THIGif(std::unique_ptr<TFrameTimer> timer);
  ~THIGif();
  THIGif(const THIGif&) = delete;
  THIGif& operator=(const THIGif&) = delete;

  // Properties.
  bool AutoPlay = true;
  int FallbackDelay = 83;            // ms, for frames stored with a delay under 10 ms
  TRgb FillColor = {240, 240, 240};  // behind the animation
  std::string SourceFile;            // used when OpenFile gets no name
  // Bytes for decoded frames (three quarters) and copies of composed pictures (a quarter), read
  // by OpenFile. Beyond it, memory holds one decoded frame and the pictures being composed and
  // shown, all at most the logical screen's size.
  size_t CacheBudget = size_t(256) << 20;

  // The file OpenFile opens when it gets no name, read when needed; unset or empty, SourceFile.
  std::function<std::optional<std::string>()> FileNameInput;

  // Events. OnFrame carries the new picture, valid only during the call: copy what you keep.
  std::function<void()> OnOpened;
  std::function<void(const TBitmap&)> OnFrame;

  // Inputs.
  // Opens a file (the given name, else the file-name input, else SourceFile) and, when it has
  // frames, starts playing it. A missing file leaves whatever was loaded, paused.
  void OpenFile(std::optional<std::string> fileName = std::nullopt);
  void Resume();
  void Pause();
  // Shows frame n and stops the timer.
  void SeekFrame(int frame);
  // One step: shows the next frame (the timer calls this).
  void NextFrame();

  // Queries.
  int CurrentIndex() const { return gif_.CurrentIndex; }
  int FrameCount() const { return gif_.FrameCount(); }
  bool Playing() const { return timer_->Enabled(); }
  const TPlaybackGif& Gif() const { return gif_; }

  // The composed picture so far and its mask (set points: nothing opaque covers them; nullptr
  // when the animation uses no transparency). Brought up to CurrentIndex() by ComposeTo: from
  // the picture before when it goes forward, else from the nearest copy kept before it.
  const TBitmap& Composite() const { return state_.Composite; }
  const TFrameMask* CompositeMask() const { return state_.Mask ? &*state_.Mask : nullptr; }
  int ComposedIndex() const { return composedIndex_; }
  void ComposeTo();

  // What the budget holds now: decoded frames and copies of composed pictures.
  size_t CachedBytes() const { return gif_.DecodedBytes() + keys_.Bytes(); }

  // The file name OpenFile would use for `name`: placeholders replaced, program folder in front
  // of a bare name.
  static std::string ResolveFileName(const std::string& name);

 private:
  void StartPlayback();
  void Output();
  // Where composing up to `index` starts: the picture so far, a kept copy or the first frame.
  void ComposeStart(int index);
  void ResetComposite();
  void ComposeNext();
  void MergeFrameMask(const TPlaybackFrame& frame);
  TDisposal DisposalAfter(int index);

  std::unique_ptr<TFrameTimer> timer_;
  TPlaybackGif gif_;
  TComposeState state_;
  int composedIndex_ = -1;
  TKeyCanvases keys_;
  TRgb fill_ = {240, 240, 240};  // as read by the last OpenFile
};

}  // namespace quillon
