#pragma once

#include <QMargins>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

namespace quillon {

// A top-level window the user picked, in root device pixels.
struct TPickedWindow {
  unsigned long Client = 0;  // the program's own window
  QRect Frame;               // the window with the window manager's frame around it
  QMargins Extents;          // that frame's widths (none when the window has no frame)
  QRect Screen;              // the root window
};

// Lets the user pick a window with one click anywhere on the screen: the pointer and the keyboard
// are taken (with a cross cursor) until a button or a key is pressed. The left button picks the
// window under the pointer; any other button or a key cancels. Works through a connection of its
// own.
class TX11WindowPicker {
 public:
  TX11WindowPicker();
  ~TX11WindowPicker();
  TX11WindowPicker(const TX11WindowPicker&) = delete;
  TX11WindowPicker& operator=(const TX11WindowPicker&) = delete;

  // Starts a pick; `onPicked` runs once, with nothing when it was cancelled. False when the
  // pointer cannot be taken (no display, or another program holds it).
  bool Pick(std::function<void(std::optional<TPickedWindow>)> onPicked);

 private:
  void ReadEvents();
  std::optional<TPickedWindow> Describe(uint32_t topLevel);

  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
  uint32_t cursor_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void(std::optional<TPickedWindow>)> onPicked_;
};

}  // namespace quillon
