#pragma once

#include "platform/screen_source.h"
#include "platform/x11_screen.h"

namespace quillon {

// The X server's root window with the XFixes cursor blended in.
class TX11ScreenSource : public TScreenSource {
 public:
  explicit TX11ScreenSource(const char* display = nullptr) : screen_(display) {}
  TScreenPixels CopyArea(int x, int y, int w, int h) override;

 private:
  TX11Screen screen_;
  TCursorImage cursor_;
};

}  // namespace quillon
