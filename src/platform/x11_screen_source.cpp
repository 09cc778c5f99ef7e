#include "platform/x11_screen_source.h"

namespace quillon {

TScreenPixels TX11ScreenSource::CopyArea(int x, int y, int w, int h) {
  const TScreenPixels pixels = screen_.CopyArea(x, y, w, h, &cursor_);
  // Cursor positions from X are device pixels already.
  if (pixels.bits)
    DrawCursor(cursor_, cursor_.x - x - cursor_.hotX, cursor_.y - y - cursor_.hotY, pixels);
  return pixels;
}

}  // namespace quillon
