// The controls section of the settings file and the shortcut texts it holds.

#include "settings/control_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "platform/control_shortcuts.h"
#include "platform/key_chord.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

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
      {"Ctrl+Shift+BackSpace", TKeyChord{0xFF08, kControlMask | kShiftMask}},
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
  for (const Case& c : cases) EXPECT_EQ(ParseKeyChord(c.Text), c.Chord) << c.Text;
}

// A grab of what the X server keeps never fires; a chord used twice would run both actions at
// one press. Each fate: "bound", "none" (no shortcut asked), or a part of the refusal.
TEST(KeyChordTest, RefusesChordsTheServerKeepsAndChordsUsedTwice) {
  struct Case {
    std::string StartStop, PauseResume;
    std::string StartStopFate, PauseResumeFate;
  };
  const std::string kept = "is kept by the X server for itself and never reaches Quillon.";
  const Case cases[] = {
      {"Ctrl+Alt+Shift+F9", "Ctrl+Alt+Shift+F10", "bound", "bound"},
      {"Ctrl+Alt+Shift+F8", "shift+ALT+ctrl+f8", "bound", "is already the start/stop shortcut."},
      {"Ctrl+Alt+F1", "Alt+Ctrl+F12", kept, kept},
      {"Ctrl+Alt+Super+F3", "Ctrl+Alt+BackSpace", kept, kept},
      // Shift leaves the server's level; F13 and Ctrl+F1 are not the server's.
      {"Ctrl+Alt+Shift+F1", "Ctrl+Alt+F13", "bound", "bound"},
      {"Ctrl+Shift+BackSpace", "Ctrl+F1", "bound", "bound"},
      // A refused or empty first one takes no key from the second.
      {"Ctrl+Hyper+F9", "Ctrl+F9", "is not a shortcut Quillon understands.", "bound"},
      {"", "Ctrl+F9", "none", "bound"},
      {"Ctrl+Alt+F2", "Ctrl+Alt+F2", kept, kept},
      {"", "", "none", "none"},
  };
  for (const Case& c : cases) {
    const std::vector<TShortcutChoice> choices =
        ChooseShortcuts({{c.StartStop, "start/stop"}, {c.PauseResume, "pause/resume"}});
    ASSERT_EQ(choices.size(), 2u);
    const std::tuple<const std::string&, const char*, const std::string&> asked[] = {
        {c.StartStop, "start/stop", c.StartStopFate},
        {c.PauseResume, "pause/resume", c.PauseResumeFate}};
    for (size_t i = 0; i < 2; ++i) {
      const auto& [text, action, fate] = asked[i];
      const TShortcutChoice& choice = choices[i];
      SCOPED_TRACE(c.StartStop + ", " + c.PauseResume + ": " + action);
      if (fate == "bound") {
        EXPECT_EQ(choice.Chord, ParseKeyChord(text));
        EXPECT_TRUE(choice.Chord);
        EXPECT_EQ(choice.Problem, "");
      } else {
        EXPECT_FALSE(choice.Chord);
        EXPECT_EQ(choice.Problem, fate == "none" ? "" : text + " (" + action + ") " + fate);
      }
    }
  }
}

TEST(ControlSettingsTest, DefaultsUnlessTheControlsSectionSaysOtherwise) {
  const testing::TestFolder folder("quillon_controls");
  const std::string path = (folder / "Setings.ini").string();
  const TControlSettings defaults = ReadControlSettings(path);  // no file
  EXPECT_EQ(defaults.StartStop, "Ctrl+Alt+Shift+F9");
  EXPECT_EQ(defaults.PauseResume, "Ctrl+Alt+Shift+F10");
  EXPECT_EQ(defaults.Discard, "");  // no chord unless the file gives one
  EXPECT_FALSE(defaults.Countdown);
  EXPECT_TRUE(ParseKeyChord(defaults.StartStop));
  EXPECT_TRUE(ParseKeyChord(defaults.PauseResume));

  std::ofstream(path) << "[Optimization]\r\nTimer=150\r\n[controls]\r\nstartstop=Super+F8\r\n"
                         "PauseResume=\r\nDiscard=Ctrl+Alt+Shift+F11\r\nCountdown=1\r\n";
  const TControlSettings read = ReadControlSettings(path);
  EXPECT_EQ(read.StartStop, "Super+F8");
  EXPECT_EQ(read.PauseResume, "");  // no shortcut
  EXPECT_EQ(read.Discard, "Ctrl+Alt+Shift+F11");
  EXPECT_TRUE(read.Countdown);
}

}  // namespace
}  // namespace quillon::testing
