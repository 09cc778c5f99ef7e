#pragma once

#include <memory>
#include <string>

#include "platform/screen_source.h"

namespace quillon {

// Copies through a wlroots compositor's zwlr_screencopy_manager_v1 into shared-memory buffers,
// the cursor composited by the compositor. X11 root coordinates are the compositor's layout
// coordinates (XWayland places its root there); an output scaled up is sampled back down.
class TWlrScreenSource : public TScreenSource {
 public:
  ~TWlrScreenSource() override;
  // Connects to `display` (nullptr: $WAYLAND_DISPLAY). Null with `problem` set when the
  // compositor cannot be reached or offers no screencopy.
  static std::unique_ptr<TWlrScreenSource> Open(const char* display, std::string& problem);

  TScreenPixels CopyArea(int x, int y, int w, int h) override;

 private:
  struct Impl;
  explicit TWlrScreenSource(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillon
