#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/video_frame.h"

namespace quillon {

// Receives a PipeWire video node's pictures on PipeWire's own thread and keeps the latest.
class TPipeWireStream {
 public:
  // Connects through `fd` (a PipeWire remote; the stream takes it over) to node `node`.
  // IsOpen tells whether that worked.
  TPipeWireStream(int fd, uint32_t node);
  ~TPipeWireStream();
  TPipeWireStream(const TPipeWireStream&) = delete;
  TPipeWireStream& operator=(const TPipeWireStream&) = delete;

  bool IsOpen() const;
  // Whether the stream has ended after it started: its node went away (the sharing was ended)
  // or it failed.
  bool HasEnded() const;
  // Calls `use` with the latest picture, waiting up to `timeoutMs` for the first one; false
  // when none came.
  bool WithLatestFrame(int timeoutMs, const std::function<void(TVideoFrame&)>& use);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillon
