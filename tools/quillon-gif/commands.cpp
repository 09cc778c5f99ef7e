#include "commands.h"

#include <cstdio>

namespace quillon::cli {

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {};
  return commands;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "quillon-gif: %s\n", message.c_str());
  return 1;
}

}  // namespace quillon::cli
