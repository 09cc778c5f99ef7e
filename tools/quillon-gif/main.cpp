#include <cstdio>
#include <cstring>

#include "commands.h"

using namespace quillon::cli;

static int Help() {
  std::printf("usage: quillon-gif COMMAND [ARGS...]\n\nCommands:\n");
  for (const Command& command : Commands()) std::printf("  %s\n", command.Usage);
  std::printf("  --help       this text\n  --version    the version\n");
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    Help();
    return 1;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") return Help();
  if (name == "--version") {
    std::printf("quillon-gif %s\n", QUILLON_VERSION);
    return 0;
  }
  for (const Command& command : Commands())
    if (name == command.Name) return command.Run(Arguments(argv + 2, argv + argc));
  return Fail("unknown command '" + name + "' (try --help)");
}
