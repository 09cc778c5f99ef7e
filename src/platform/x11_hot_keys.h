#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_chord.h"

class QSocketNotifier;
struct xcb_connection_t;

namespace quillon {

// Keys that work whichever program has the focus: grabs on the root window through a connection
// of their own, in every combination of Num Lock and Caps Lock, so either being on changes
// nothing. Without an X display nothing is grabbed.
class TX11HotKeys {
 public:
  TX11HotKeys();
  ~TX11HotKeys();
  TX11HotKeys(const TX11HotKeys&) = delete;
  TX11HotKeys& operator=(const TX11HotKeys&) = delete;

  enum class TGrab { Done, Taken, Failed };
  // Grabs `chord`; `onPress` runs at each press. Taken: another program holds the key.
  TGrab Grab(const TKeyChord& chord, std::function<void()> onPress);

 private:
  struct THotKey {
    uint8_t Keycode;
    uint16_t Modifiers;
    std::function<void()> OnPress;
  };
  void ReadEvents();
  uint8_t KeycodeOf(uint32_t keysym) const;
  uint16_t NumLockMask() const;

  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
  uint16_t numLock_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::vector<THotKey> keys_;
};

}  // namespace quillon
