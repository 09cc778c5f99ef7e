/*
 * Grabs global key chords on the X root window through its own xcb connection, and calls a chord's
 * callback when it is pressed. The constructor connects, finds the Num Lock modifier bit, and
 * watches the connection's socket with a QSocketNotifier that runs ReadEvents. Grab turns the
 * keysym into a keycode and grabs it four times: with and without Caps Lock and Num Lock. The
 * chord thus fires whatever the lock states are. ReadEvents masks those lock bits out before it
 * compares a press with the recorded keys.
 */
#include "platform/x11_hot_keys.h"

#include <xcb/xcb.h>

#include <QSocketNotifier>
#include <cstdlib>

#include "platform/xcb_reply.h"

namespace quillon {

namespace {

constexpr uint32_t kNumLockKeysym = 0xFF7F;
// Grab reads this X error code as the key being held by another client.
constexpr uint8_t kBadAccess = 10;

}  // namespace

TX11HotKeys::TX11HotKeys() {
  const TXcbDisplay display = ConnectToDisplay();
  connection_ = display.Connection;
  root_ = display.Root;
  if (!connection_ || !root_) return;
  numLock_ = NumLockMask();
  notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
}

TX11HotKeys::~TX11HotKeys() {
  // The notifier watches the connection's descriptor, so it goes before the disconnect closes it.
  notifier_.reset();
  if (connection_) xcb_disconnect(connection_);
}

uint8_t TX11HotKeys::KeycodeOf(uint32_t keysym) const {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
      connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, uint8_t(count)),
      nullptr));
  // Zero means no keycode; callers read it as failure.
  if (!mapping) return 0;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int perKeycode = mapping->keysyms_per_keycode;
  for (int k = 0; k < count; ++k)
    for (int column = 0; column < perKeycode; ++column)
      if (keysyms[k * perKeycode + column] == keysym) return uint8_t(setup->min_keycode + k);
  return 0;
}

// The modifier Num Lock sets (Mod2 on nearly every keyboard map).
uint16_t TX11HotKeys::NumLockMask() const {
  const uint8_t numLock = KeycodeOf(kNumLockKeysym);
  XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
      xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr));
  if (!mapping || numLock == 0) return XCB_MOD_MASK_2;
  const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
  const int perModifier = mapping->keycodes_per_modifier;
  // The modifier map has eight rows, Shift first, and the row index is the bit. Num Lock found in
  // row 4 gives 1 << 4, the Mod2 bit.
  for (int modifier = 0; modifier < 8; ++modifier)
    for (int i = 0; i < perModifier; ++i)
      if (keycodes[modifier * perModifier + i] == numLock) return uint16_t(1 << modifier);
  return XCB_MOD_MASK_2;
}

TX11HotKeys::TGrab TX11HotKeys::Grab(const TKeyChord& chord, std::function<void()> onPress) {
  if (!connection_ || !root_) return TGrab::Failed;
  const uint8_t keycode = KeycodeOf(chord.Keysym);
  if (keycode == 0) return TGrab::Failed;
  const uint16_t numLock = numLock_;
  TGrab result = TGrab::Done;
  for (uint16_t locks : {uint16_t(0), kLockMask, numLock, uint16_t(kLockMask | numLock)}) {
    XcbReply<xcb_generic_error_t> error(xcb_request_check(
        connection_, xcb_grab_key_checked(connection_, 1, root_, chord.Modifiers | locks, keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    // A later failing variant overwrites the result, so the last error decides between Taken and
    // Failed.
    if (error) result = error->error_code == kBadAccess ? TGrab::Taken : TGrab::Failed;
  }
  if (result != TGrab::Done) {
    // Undoes all four variants, so a partly made grab never stays.
    for (uint16_t locks : {uint16_t(0), kLockMask, numLock, uint16_t(kLockMask | numLock)})
      xcb_ungrab_key(connection_, keycode, root_, chord.Modifiers | locks);
    // The ungrab requests are unchecked and would otherwise wait in xcb's output buffer.
    xcb_flush(connection_);
    return result;
  }
  keys_.push_back({keycode, uint16_t(chord.Modifiers), std::move(onPress)});
  // The checked requests above read the socket, which can queue events that the notifier will not
  // report again, so they are drained now.
  ReadEvents();
  return result;
}

void TX11HotKeys::ReadEvents() {
  const uint16_t ignored = kLockMask | numLock_;
  while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
    // Masking 0x7F drops the bit X sets on events sent by another client, so those presses match
    // too.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) continue;
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
    for (const THotKey& key : keys_)
      if (key.Keycode == press->detail && key.Modifiers == (press->state & 0xFF & ~ignored))
        key.OnPress();
  }
}

}  // namespace quillon
