#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "gif/frame_source.h"
#include "gif/gif_stream.h"
#include "gif/gif_types.h"
#include "shared/safe_replace.h"

namespace quillon {

// What a save throws when it is cancelled.
struct TSaveCancelled {};

struct TSaveOptions {
  // ooCrop: only the changed part of a frame is stored, and a frame equal to the one before
  // lengthens that one; ooMerge: unchanged pixels may become transparent where that makes the
  // frame smaller; ooCleanup: control and loop blocks that change nothing are left out;
  // ooColorMap: the colour table is ordered by use (it always is: the table is folded from the
  // frames' use counts; with ooCrop, by the number of frames whose change shows each colour
  // first, so that frames of few colours code narrow). With no flag every frame is stored whole.
  TOptimizationFlags Flags = 0;
  // Frames are encoded on this many threads; 0 picks one per core, at most four. The file does
  // not depend on it.
  int Threads = 0;
  // Above 0, a pixel may be written as a colour up to this Euclidean distance (0..441) from its
  // own where that lets the encoder's strings grow: smaller files, still read by every decoder.
  int Lossy = 0;
  // 0..100, called on the saving thread whenever the value changes.
  std::function<void(int percent)> Progress;
  // When set, the save stops with TSaveCancelled before it reads the next frame.
  const std::atomic<bool>* Cancel = nullptr;
};

// Writes the recording as an animated GIF that loops for ever: one pass counts the colours, a
// second maps, optimises and encodes the frames and writes them in order. Only a few frames are
// held at a time. Fails with a GIFException for a source without frames ("The recording has no
// frames: nothing was saved"), a frame of the wrong size, or a source that gives other frames the
// second time.
void SaveRecording(TFrameSource& source, const TSaveOptions& options, TStream& stream);

// The same into a file that takes the name `fileName`, as `publish` says, only once it is
// complete. Returns the path the file took.
std::string SaveRecording(TFrameSource& source, const TSaveOptions& options,
                          const std::string& fileName, TPublish publish = TPublish::Replace);

}  // namespace quillon
