#pragma once

#include <optional>
#include <string_view>

namespace quillon {

// What another program may ask a running Quillon to do: the same as the global shortcuts.
enum class TRemoteCommand { StartStop, PauseResume, Discard };

// The command an option of the command line names ("--start-stop"), or none.
std::optional<TRemoteCommand> RemoteCommandOption(std::string_view option);
// Its option, and its method on the session bus ("StartStop").
std::string_view RemoteCommandOptionOf(TRemoteCommand command);
const char* RemoteCommandMethod(TRemoteCommand command);

}  // namespace quillon
