#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gif/frame_source.h"
#include "gif/gif_types.h"

namespace quillon {

// The largest colour distance: black to white.
inline constexpr int kLargestLossy = 441;

// What a save may do to make the file smaller: fewer frames a second, a smaller picture, lossy
// LZW; and the size the file must fit, which lets the save choose them itself.
struct TOutputSteps {
  int Fps = 0;         // at most this many frames a second; 0: every frame
  double Scale = 1.0;  // the picture's share along each side, (0, 1]
  int Width = 0;       // the picture's width (its height in proportion) in place of Scale; 0: none
  int Lossy = 0;       // the colour distance lossy LZW may move a pixel; 0: exact
  int64_t MaxBytes = 0;  // the largest file the save may write; 0: any

  friend bool operator==(const TOutputSteps&, const TOutputSteps&) = default;
};

struct TPictureSize {
  int Width = 0;
  int Height = 0;
};

// "10M", "500K", "2000000" (bytes; K and M are 1024 and 1024 x 1024) as bytes; 0 for a text
// that is not such a size.
int64_t ParseByteSize(const std::string& text);

// The size the steps give a width x height picture: never larger, never below 1 x 1.
TPictureSize ScaledSize(int width, int height, const TOutputSteps& steps);

// The steps in words for the user, as "10 fps, 75 % scale, lossy 40"; empty for none.
std::string DescribeSteps(const TOutputSteps& steps, int width, int height);

// A size in words: "9.6 MB", "640 KB", "900 bytes" (a KB is 1024 bytes).
std::string DescribeSize(uint64_t bytes);

// The frames as the save reads them after the frame-rate and scale steps and the reduction to a
// palette: `frames` as a recording keeps them (halftone indices or full colour) in, palette
// indices out. A scaled picture is reduced by `mode` (a halftone recording's mode maps it back to
// the halftone palette); `progress` is the reduction's pass over the frames, when it needs one.
// Frames are read ahead of the reduction and of the save on threads of their own.
class TOutputFrames {
 public:
  TOutputFrames(TFrameSource& frames, TReductionMode mode, const TOutputSteps& steps,
                const std::function<void(int percent)>& progress = {});
  ~TOutputFrames();
  TOutputFrames(const TOutputFrames&) = delete;
  TOutputFrames& operator=(const TOutputFrames&) = delete;

  TFrameSource& Frames() { return *last_; }

 private:
  // Each reads the one before; the last made ends first.
  std::unique_ptr<TFrameSource> rate_, scaled_, colorsAhead_, reduced_, ahead_;
  TFrameSource* last_;
};

}  // namespace quillon
