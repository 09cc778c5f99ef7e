#include "commands.h"

#include <cstdio>

namespace quillon::cli {

int InfoCommand(const Arguments& args);
int DecodeCommand(const Arguments& args);

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"info", "info [--json] FILE                    what the player reads from a GIF",
       InfoCommand},
      {"decode",
       "decode [--fill '#RRGGBB'] FILE OUTDIR  every frame as the player composes it, as PNG",
       DecodeCommand},
  };
  return commands;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "quillon-gif: %s\n", message.c_str());
  return 1;
}

}  // namespace quillon::cli
