/*
 * Runs the quillon-gif command named by the first argument, looked up by name in the Commands()
 * table, and hands it the remaining arguments; help and version are answered before the lookup.
 */
#include <cstdio>
#include <cstring>

#include "commands.h"

using namespace quillon::cli;

static void Help(FILE* out) {
  std::fprintf(out, "usage: quillon-gif COMMAND [ARGS...]\n\nCommands:\n");
  for (const Command& command : Commands()) std::fprintf(out, "  %s\n", command.Usage);
  std::fprintf(out, "  --help       this text\n  --version    the version\n");
}

int main(int argc, char** argv) {
  if (argc < 2) {
    // Called with no command, help goes to stderr and the exit code is 2; asked for explicitly, it
    // goes to stdout with 0.
    Help(stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    Help(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("quillon-gif %s\n", QUILLON_VERSION);
    return 0;
  }
  // The first command whose name matches wins.
  for (const Command& command : Commands())
    if (name == command.Name) return command.Run(Arguments(argv + 2, argv + argc));
  return UsageError("unknown command '" + name + "' (try --help)");
}
