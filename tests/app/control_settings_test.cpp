// The controls section of the settings file and the shortcut texts it holds.

#include "settings/control_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/key_chord.h"
#include "support/test_folder.h"

namespace quillon {
namespace {

// Modifier and key names are read in any case and with spaces around "+". A chord needs a
// modifier, and Shift alone is not enough; the one key comes last, each modifier appears once, and
// an F key lies between F1 and F35.
TEST(KeyChordTest, ReadsModifiersAndOneKey) {
  struct Case {
    const char* Text;
    std::optional<TKeyChord> Chord;
  };
  const Case cases[] = {
      {"Ctrl+Alt+Shift+F9", TKeyChord{0xFFC6, kControlMask | kAltMask | kShiftMask}},
      {" super + shift + r ", TKeyChord{'r', kSuperMask | kShiftMask}},
      {"CTRL+ALT+F35", TKeyChord{0xFFE0, kControlMask | kAltMask}},
      {"Alt+Pause", TKeyChord{0xFF13, kAltMask}},
      {"Ctrl+0", TKeyChord{'0', kControlMask}},
      {"Ctrl+F36", std::nullopt},
      {"Ctrl+F0", std::nullopt},
      {"Ctrl+Ctrl+F9", std::nullopt},  // a modifier twice
      {"Shift+F9", std::nullopt},      // would take the key from typing
      {"F9", std::nullopt},
      {"Ctrl+", std::nullopt},
      {"Ctrl+Hyper+F9", std::nullopt},
      {"Ctrl+F9+Alt", std::nullopt},
      {"", std::nullopt},
  };
  // The text is streamed into the message, so a failed case names itself.
  for (const Case& c : cases) EXPECT_EQ(ParseKeyChord(c.Text), c.Chord) << c.Text;
}

TEST(ControlSettingsTest, DefaultsUnlessTheControlsSectionSaysOtherwise) {
  const testing::TestFolder folder("quillon_controls");
  const std::string path = (folder / "Setings.ini").string();
  // With no file at the path the defaults are returned, and both of them parse as chords.
  const TControlSettings defaults = ReadControlSettings(path);  // no file
  EXPECT_EQ(defaults.StartStop, "Ctrl+Alt+Shift+F9");
  EXPECT_EQ(defaults.PauseResume, "Ctrl+Alt+Shift+F10");
  EXPECT_FALSE(defaults.Countdown);
  EXPECT_TRUE(ParseKeyChord(defaults.StartStop));
  EXPECT_TRUE(ParseKeyChord(defaults.PauseResume));

  // Section and key names match in any case, lines may end in CR LF, and other sections are
  // skipped.
  std::ofstream(path) << "[Optimization]\r\nTimer=150\r\n[controls]\r\nstartstop=Super+F8\r\n"
                         "PauseResume=\r\nCountdown=1\r\n";
  const TControlSettings read = ReadControlSettings(path);
  EXPECT_EQ(read.StartStop, "Super+F8");
  // An empty value stays empty instead of falling back to the default.
  EXPECT_EQ(read.PauseResume, "");  // no shortcut
  EXPECT_TRUE(read.Countdown);
}

}  // namespace
}  // namespace quillon
