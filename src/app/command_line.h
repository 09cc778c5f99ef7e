#pragma once

#include <string>
#include <vector>

namespace quillon {

// What a start of the program does. Decided before Qt starts: Qt aborts when it finds no X
// display, and neither --help nor --version needs one.
enum class TStartAction { Run, ShowInfoBox, PrintHelp, PrintVersion, NoDisplay };

// args: the command line after the program name; display and platform: the values of DISPLAY and
// QT_QPA_PLATFORM, empty when unset. Only the first argument chooses ("/ih", --help, --version);
// the rest goes to Qt, whose -platform and -display options count here too.
TStartAction ChooseStartAction(const std::vector<std::string>& args, const std::string& display,
                               const std::string& platform);

// The text of --help.
const char* HelpText();

}  // namespace quillon
