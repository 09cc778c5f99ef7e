#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// X modifier masks.
inline constexpr uint16_t kShiftMask = 1 << 0;
inline constexpr uint16_t kLockMask = 1 << 1;
inline constexpr uint16_t kControlMask = 1 << 2;
inline constexpr uint16_t kAltMask = 1 << 3;    // Mod1
inline constexpr uint16_t kSuperMask = 1 << 6;  // Mod4

// A key with modifiers, as an X key grab takes it.
struct TKeyChord {
  uint32_t Keysym = 0;
  uint16_t Modifiers = 0;
  friend bool operator==(const TKeyChord&, const TKeyChord&) = default;
};

// Reads "Ctrl+Alt+Shift+F9": any of Ctrl, Alt, Shift, Super (any letter case, each at most
// once) and then one key: F1 to F35, a letter, a digit, Pause, Print, Insert, Home, End,
// PageUp, PageDown, Space or BackSpace. Nothing for anything else, and for a key without Ctrl,
// Alt or Super, which would take a key from typing.
std::optional<TKeyChord> ParseKeyChord(std::string_view text);

// Whether the X server acts on `chord` itself and never passes it on: Ctrl+Alt with F1 to F12
// switches to a text console, with BackSpace it may end the server. Other modifiers beside
// Ctrl+Alt do not change that, except Shift.
bool KeptByXServer(const TKeyChord& chord);

}  // namespace quillon
