/*
 * Builds the recording-control settings from the file's controls section, starting from the
 * struct's defaults and replacing only the keys that are present. A missing or unreadable file
 * parses as empty text, so every default stays.
 */
#include "settings/control_settings.h"

#include "settings/file_text.h"
#include "settings/ini_document.h"
#include "shared/leading_integer.h"

namespace quillon {

TControlSettings ReadControlSettings(const std::string& filePath) {
  const TIniDocument document(ReadFileText(filePath).value_or(""));
  TControlSettings settings;
  if (auto value = document.Read(kControlsSection, "StartStop")) settings.StartStop = *value;
  if (auto value = document.Read(kControlsSection, "PauseResume")) settings.PauseResume = *value;
  if (auto value = document.Read(kControlsSection, "Discard")) settings.Discard = *value;
  // Countdown is on only when LeadingInteger of the value gives exactly 1.
  if (auto value = document.Read(kControlsSection, "Countdown"))
    settings.Countdown = LeadingInteger(*value) == 1;
  return settings;
}

}  // namespace quillon
