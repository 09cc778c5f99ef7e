#pragma once

#include <string>

namespace quillon {

// Files are written under a temporary name beside their target and renamed over it once
// complete. The name is hidden (a leading dot), so a write cut short by a crash leaves nothing
// that file lists show: "." + the target's name + "." + six characters for mkstemp. The writer
// holds the temporary file's lock while it writes (see file_lock.h).

// The mkstemp template for `target`: its folder + "." + its name + ".XXXXXX".
std::string TemporaryNameTemplate(const std::string& target);

// Whether a file name (no folder) is one of those temporary names.
bool IsTemporaryName(const std::string& name);

// Removes the temporary files a write cut short left in `folder`: those no process holds;
// anything else stays.
void RemoveStaleTemporaries(const std::string& folder);

// Whether a process is writing a file that is to take the name `target`: a temporary file for it
// whose lock is held.
bool HasLiveTemporary(const std::string& target);

}  // namespace quillon
