#pragma once

#include <string>

namespace quillon {

// Files are written under a temporary name beside their target and renamed over it once
// complete. The name is hidden (a leading dot), so a write cut short by a crash leaves nothing
// that file lists show: "." + the target's name + "." + six characters for mkstemp.

// The mkstemp template for `target`: its folder + "." + its name + ".XXXXXX".
std::string TemporaryNameTemplate(const std::string& target);

// Whether a file name (no folder) is one of those temporary names.
bool IsTemporaryName(const std::string& name);

// Removes the temporary files a write cut short left in `folder`; anything else stays.
void RemoveStaleTemporaries(const std::string& folder);

}  // namespace quillon
