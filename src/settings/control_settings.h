#pragma once

#include <string>
#include <string_view>

namespace quillon {

// The file's section for the recording controls. The program reads it when present and never
// writes it: the user adds it to change a default.
inline constexpr std::string_view kControlsSection = "Controls";

// The global shortcuts (as "Ctrl+Alt+Shift+F9"; empty: none) and the countdown before the first
// frame.
struct TControlSettings {
  std::string StartStop = "Ctrl+Alt+Shift+F9";
  std::string PauseResume = "Ctrl+Alt+Shift+F10";
  std::string Discard;  // ends a recording without saving it
  bool Countdown = false;
};

// The defaults, with what the file's controls section says in place of them. Keys:
// StartStop, PauseResume, Discard, Countdown (1 on).
TControlSettings ReadControlSettings(const std::string& filePath);

}  // namespace quillon
