#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/screen_pixels.h"

namespace quillon {

// The mouse cursor as X draws it: premultiplied ARGB pixels, the pointer position in screen
// device pixels and the hotspot within the image.
struct TCursorImage {
  int X = 0;
  int Y = 0;
  int HotX = 0;
  int HotY = 0;
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Argb;
};

// Reads the root window of an X display: screen copies through MIT-SHM (the shared segment is
// kept between copies; a plain GetImage when the extension is missing or refuses), the cursor
// through XFixes. Works on its own connection, so it needs no toolkit.
class TX11Screen {
 public:
  // Connects to `display` (nullptr: $DISPLAY). IsOpen tells whether that worked.
  explicit TX11Screen(const char* display = nullptr);
  ~TX11Screen();
  TX11Screen(const TX11Screen&) = delete;
  TX11Screen& operator=(const TX11Screen&) = delete;

  bool IsOpen() const;
  int Width() const;
  int Height() const;

  // Copies w x h device pixels from (x, y). The part outside the screen is black. Returns an
  // empty rectangle when w or h is not positive or the display cannot be read. With `cursor`,
  // the cursor is read in the same round trip; it is left empty (0 x 0) when XFixes is missing
  // or the server refuses.
  TScreenPixels CopyArea(int x, int y, int w, int h, TCursorImage* cursor = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Blends a premultiplied ARGB cursor over `pixels` with the cursor image's top-left corner at
// (left, top) in the rectangle's own coordinates; whatever falls outside is clipped.
void DrawCursor(const TCursorImage& cursor, int left, int top, TScreenPixels pixels);

}  // namespace quillon
