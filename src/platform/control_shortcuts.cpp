/*
 * Turns the controls section's shortcut requests into chords to grab, one choice per request in
 * the same order, so a choice's index is its request's index. Each text goes through
 * ParseKeyChord, then KeptByXServer, then a check against the chords already chosen.
 */
#include "platform/control_shortcuts.h"

#include <algorithm>

namespace quillon {

std::vector<TShortcutChoice> ChooseShortcuts(const std::vector<TShortcutRequest>& requests) {
  std::vector<TShortcutChoice> choices;
  for (const TShortcutRequest& request : requests) {
    TShortcutChoice& choice = choices.emplace_back();
    // An empty text asks for no shortcut: its choice keeps no chord and no problem.
    if (request.Text.empty()) continue;
    const std::string named = request.Text + " (" + request.Action + ")";
    const std::optional<TKeyChord> chord = ParseKeyChord(request.Text);
    if (!chord) {
      choice.Problem = named + " is not a shortcut Quillon understands.";
      continue;
    }
    if (KeptByXServer(*chord)) {
      choice.Problem = named + " is kept by the X server for itself and never reaches Quillon.";
      continue;
    }
    // Both actions on one key would run at one press: the first request keeps it.
    const auto earlier = std::find_if(choices.begin(), choices.end() - 1,
                                      [&](const TShortcutChoice& c) { return c.Chord == chord; });
    // The search stops before the choice just added. Unbound choices hold no chord, so they never
    // match.
    if (earlier != choices.end() - 1) {
      choice.Problem =
          named + " is already the " + requests[earlier - choices.begin()].Action + " shortcut.";
      continue;
    }
    choice.Chord = chord;
  }
  return choices;
}

}  // namespace quillon
