#pragma once

#include <string>
#include <string_view>

namespace quillon {

// The settings file's section for edits applied to every save. The program reads it when present
// and never writes it: the user adds it to change a default.
inline constexpr std::string_view kEditingSection = "Editing";

struct TEditingSettings {
  bool CutStillEnds = false;  // every recording is saved without its still ends
};

// The defaults, with what the file's editing section says in place of them. Keys: CutStillEnds
// (1 on).
TEditingSettings ReadEditingSettings(const std::string& filePath);

}  // namespace quillon
