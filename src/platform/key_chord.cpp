/*
 * Reads shortcut texts into an X keysym and modifier mask, and tells which chords the X server
 * keeps. ParseKeyChord lower-cases the whole text, splits it at each '+', and trims blanks around
 * each part. Every part but the last must be a modifier, and the last must be the key.
 * KeptByXServer then judges the parsed chord.
 */
#include "platform/key_chord.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace quillon {

namespace {

constexpr uint32_t kF1Keysym = 0xFFBE;
constexpr uint32_t kF12Keysym = 0xFFC9;
constexpr uint32_t kBackSpaceKeysym = 0xFF08;

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return lower;
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return std::string(text);
}

std::optional<uint16_t> ModifierNamed(const std::string& name) {
  static constexpr std::pair<const char*, uint16_t> kNames[] = {
      {"ctrl", kControlMask}, {"control", kControlMask}, {"alt", kAltMask},
      {"shift", kShiftMask},  {"super", kSuperMask},     {"meta", kSuperMask}};
  for (const auto& [known, mask] : kNames)
    if (name == known) return mask;
  return std::nullopt;
}

// X keysyms of the keys a chord may end in.
std::optional<uint32_t> KeysymNamed(const std::string& name) {
  // The text is already lower-cased, so "A" arrives as "a" and maps to that character's code.
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return uint32_t(static_cast<unsigned char>(name[0]));  // lower-case letters and digits
  if (name.size() >= 2 && name[0] == 'f' &&
      std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
    // Names longer than "f35" read as 0, so they fail like "f0" and "f36" do; "f9" gives kF1Keysym
    // + 8.
    const int n = name.size() <= 3 ? std::stoi(name.substr(1)) : 0;
    if (n >= 1 && n <= 35) return uint32_t(kF1Keysym + n - 1);
    return std::nullopt;
  }
  static constexpr std::pair<const char*, uint32_t> kNames[] = {
      {"pause", 0xFF13},    {"print", 0xFF61}, {"insert", 0xFF63},
      {"home", 0xFF50},     {"end", 0xFF57},   {"pageup", 0xFF55},
      {"pagedown", 0xFF56}, {"space", 0x20},   {"backspace", kBackSpaceKeysym}};
  for (const auto& [known, keysym] : kNames)
    if (name == known) return keysym;
  return std::nullopt;
}

}  // namespace

std::optional<TKeyChord> ParseKeyChord(std::string_view text) {
  TKeyChord chord;
  const std::string lower = Lower(text);
  size_t start = 0;
  while (true) {
    const size_t plus = lower.find('+', start);
    // When no '+' is left, plus is npos and substr takes the rest. So "ctrl+" leaves an empty last
    // part, which names no key.
    const std::string part = Trimmed(std::string_view(lower).substr(start, plus - start));
    if (plus == std::string::npos) {
      const std::optional<uint32_t> keysym = KeysymNamed(part);
      // A chord of only Shift, or of no modifier, fails: "Shift+A" gives nothing.
      if (!keysym || !(chord.Modifiers & (kControlMask | kAltMask | kSuperMask)))
        return std::nullopt;
      chord.Keysym = *keysym;
      return chord;
    }
    const std::optional<uint16_t> mask = ModifierNamed(part);
    // A repeated modifier fails the whole text, aliases included ("ctrl+control"). Worked:
    // "Ctrl+Alt+Shift+F9" ends with Modifiers 13 (4|8|1).
    if (!mask || (chord.Modifiers & *mask)) return std::nullopt;
    chord.Modifiers |= *mask;
    start = plus + 1;
  }
}

bool KeptByXServer(const TKeyChord& chord) {
  // The keyboard map gives these keys their server actions on the Ctrl+Alt level, which Shift
  // leaves and other modifiers do not.
  const bool ctrlAlt =
      (chord.Modifiers & (kControlMask | kAltMask | kShiftMask)) == (kControlMask | kAltMask);
  const bool serverKey =
      (chord.Keysym >= kF1Keysym && chord.Keysym <= kF12Keysym) || chord.Keysym == kBackSpaceKeysym;
  // Super is outside the tested mask, so Ctrl+Alt+Super+F1 is kept, while Ctrl+Alt+Shift+F1 is
  // not.
  return ctrlAlt && serverKey;
}

}  // namespace quillon
