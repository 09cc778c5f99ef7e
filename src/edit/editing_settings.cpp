/*
 * Reads the editing section of a settings file over the defaults of TEditingSettings, keeping each
 * default the file leaves out.
 */
#include "edit/editing_settings.h"

#include "settings/file_text.h"
#include "settings/ini_document.h"
#include "shared/leading_integer.h"

namespace quillon {

TEditingSettings ReadEditingSettings(const std::string& filePath) {
  // A file that cannot be read is parsed as empty text.
  const TIniDocument document(ReadFileText(filePath).value_or(""));
  TEditingSettings settings;
  if (auto value = document.Read(kEditingSection, "CutStillEnds"))
    settings.CutStillEnds = LeadingInteger(*value) == 1;
  return settings;
}

}  // namespace quillon
