/*
 * Maps each remote command to its command-line option and its session-bus method name through one
 * table, so a new command needs one row in kCommands.
 */
#include "platform/remote_command.h"

namespace quillon {

namespace {

struct TCommandName {
  TRemoteCommand Command;
  std::string_view Option;
  const char* Method;
};
constexpr TCommandName kCommands[] = {
    {TRemoteCommand::StartStop, "--start-stop", "StartStop"},
    {TRemoteCommand::PauseResume, "--pause-resume", "PauseResume"},
    {TRemoteCommand::Discard, "--discard", "Discard"},
};

const TCommandName& NameOf(TRemoteCommand command) {
  for (const TCommandName& name : kCommands)
    if (name.Command == command) return name;
  // Reached only for a value that is not in the table; it then falls back to the first row,
  // StartStop.
  return kCommands[0];
}

}  // namespace

std::optional<TRemoteCommand> RemoteCommandOption(std::string_view option) {
  for (const TCommandName& name : kCommands)
    if (name.Option == option) return name.Command;
  return std::nullopt;
}

std::string_view RemoteCommandOptionOf(TRemoteCommand command) {
  return NameOf(command).Option;
}

const char* RemoteCommandMethod(TRemoteCommand command) {
  return NameOf(command).Method;
}

}  // namespace quillon
