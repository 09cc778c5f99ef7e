#include "platform/x11_screen_source.h"

namespace quillon {

TScreenPixels TX11ScreenSource::CopyArea(int x, int y, int w, int h) {
  const TScreenPixels pixels = screen_.CopyArea(x, y, w, h, &cursor_);
  // Cursor positions from X are device pixels already.
  if (pixels.Bits)
    DrawCursor(cursor_, cursor_.X - x - cursor_.HotX, cursor_.Y - y - cursor_.HotY, pixels);
  return pixels;
}

}  // namespace quillon
