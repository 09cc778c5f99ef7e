#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/key_chord.h"

namespace quillon {

// A global shortcut as the controls section gives it: its text and what it does ("start/stop").
struct TShortcutRequest {
  std::string Text;
  std::string Action;
};

// What becomes of one request: the chord to grab, or nothing and why not ("" for an empty text,
// which asks for no shortcut).
struct TShortcutChoice {
  std::optional<TKeyChord> Chord;
  std::string Problem;
};

// Checks the requests in order, one choice each: a text Quillon does not understand, a chord the
// X server keeps for itself, and a chord an earlier request already has are left unbound.
std::vector<TShortcutChoice> ChooseShortcuts(const std::vector<TShortcutRequest>& requests);

}  // namespace quillon
