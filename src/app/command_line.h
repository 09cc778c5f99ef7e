#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/remote_command.h"

namespace quillon {

// What a start of the program does. Decided before Qt starts: Qt aborts when it finds no X
// display, and neither --help, --version nor a wrong option needs one.
enum class TStartAction { Run, ShowInfoBox, PrintHelp, PrintVersion, NoDisplay, UsageError };

struct TStartChoice {
  TStartAction Action = TStartAction::Run;
  // For a usage error: what is wrong, as "unknown option '--bogus'".
  std::string Problem;
  // A command for the program already running, tried first; Action is what to do when none runs.
  std::optional<TRemoteCommand> Command;
};

// args: the command line after the program name; display and platform: the values of DISPLAY and
// QT_QPA_PLATFORM, empty when unset. An option is ours (--help, -h, --version) or one of Qt's,
// such as -display NAME, whose -platform and -display count here too, or one command for the
// running program (--start-stop, --pause-resume, --discard); any other is a usage error.
// "/ih" counts as the first argument only; other words are ignored.
TStartChoice ChooseStartAction(const std::vector<std::string>& args, const std::string& display,
                               const std::string& platform);

// The text of --help, and of a usage error on standard error.
const char* HelpText();

}  // namespace quillon
