#pragma once

#include <string>

namespace quillon {

// The folder `Setings.ini` and `Gifs/` live in, ending in "/": the executable's folder, or
// $XDG_DATA_HOME/quillon/ (default ~/.local/share/quillon/) when that folder is not writable.
// Created when missing. Computed once.
const std::string& ProgramFolder();

// Points the program folder somewhere else (tests, and the command-line tools).
void SetProgramFolder(const std::string& folder);

// The rule itself, for a given executable folder and environment; exposed for tests.
std::string ChooseProgramFolder(const std::string& executableFolder, const char* xdgDataHome,
                                const char* home);

}  // namespace quillon
