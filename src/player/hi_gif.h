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

// A window the player draws into (output mode 1).
class TPlayerWindow {
 public:
  virtual ~TPlayerWindow() = default;
  // The window's current pixels in a 24-bit bitmap of width x height whose top-left is at (x, y)
  // of the window; points outside the window are black.
  virtual TBitmap GrabPixels(int x, int y, int width, int height) = 0;
  // Paints a 24-bit picture into the window with its top-left at (x, y).
  virtual void PaintPixels(const TBitmap& picture, int x, int y) = 0;
};

enum class TOutputMode : uint8_t {
  TargetBitmap = 0,  // draw into a bitmap given by the owner
  TargetWindow = 1,  // draw into a window
  NewBitmap = 2,     // hand a new screen-sized bitmap to OnFrame at every step
};

// Plays an animated GIF: composes its frames one after another on a raster of the logical screen
// size and outputs the picture at every step of its timer. Playback repeats without end. Any file
// plays in bounded memory: decoded frames and copies of composed pictures are kept within a
// budget, and whatever is not kept is made again from the nearest copy before it.
class THIGif {
 public:
  explicit THIGif(std::unique_ptr<TFrameTimer> timer);
  ~THIGif();
  THIGif(const THIGif&) = delete;
  THIGif& operator=(const THIGif&) = delete;

  // Properties.
  TOutputMode OutputMode = TOutputMode::NewBitmap;
  bool AutoPlay = true;
  int FallbackDelay = 83;            // ms, for frames stored with a delay under 10 ms
  TRgb FillColor = {240, 240, 240};  // behind the animation in mode 2
  std::string SourceFile;            // used when OpenFile gets no name
  int OffsetX = 0, OffsetY = 0;      // position in the target (modes 0 and 1)
  // Bytes for decoded frames (three quarters) and copies of composed pictures (a quarter), read
  // by OpenFile. Beyond it, memory holds one decoded frame and the pictures being composed and
  // shown, all at most the logical screen's size.
  size_t CacheBudget = size_t(256) << 20;

  // Optional inputs, read when needed; an unset input or an empty answer falls back to the
  // property. The frame number input serves SeekFrame without a value (default 0); the delay
  // input replaces the frame's own delay.
  std::function<std::optional<std::string>()> FileNameInput;
  std::function<TBitmap*()> TargetBitmapInput;
  std::function<TPlayerWindow*()> TargetWindowInput;
  std::function<std::optional<TRgb>()> FillColorInput;
  std::function<std::optional<int>()> OffsetXInput, OffsetYInput;
  std::function<std::optional<int>()> FrameNumberInput;
  std::function<std::optional<int>()> DelayInput;
  // Targets used when their inputs are not connected.
  TBitmap* TargetBitmap = nullptr;
  TPlayerWindow* TargetWindow = nullptr;

  // Events. OnFrame carries the new picture in mode 2 (valid only during the call; copy what you
  // keep) and nullptr in modes 0 and 1.
  std::function<void()> OnOpened;
  std::function<void(const TBitmap*)> OnFrame;

  // Inputs.
  // Opens a file (the given name, else the file-name input, else SourceFile) and, when it has
  // frames, starts playing it. A missing file leaves whatever was loaded, paused.
  void OpenFile(std::optional<std::string> fileName = std::nullopt);
  void Resume();
  void Pause();
  // Shows frame n (the given value, else the frame-number input, else 0) and stops the timer.
  void SeekFrame(std::optional<int> frame = std::nullopt);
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
  void DrawComposite(TBitmap& target, int x, int y) const;
  TDisposal DisposalAfter(int index);

  std::unique_ptr<TFrameTimer> timer_;
  TPlaybackGif gif_;
  TComposeState state_;
  int composedIndex_ = -1;
  TKeyCanvases keys_;
  TBitmap backdrop_;
  // As read by the last OpenFile.
  TBitmap* target_ = nullptr;
  TPlayerWindow* targetWindow_ = nullptr;
  TRgb fill_ = {240, 240, 240};
  int offsetX_ = 0, offsetY_ = 0;
};

}  // namespace quillon
