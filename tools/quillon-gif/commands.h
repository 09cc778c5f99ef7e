#pragma once

#include <string>
#include <vector>

namespace quillon::cli {

using Arguments = std::vector<std::string>;

struct Command {
  const char* Name;
  const char* Usage;                  // one line, shown by --help
  int (*Run)(const Arguments& args);  // arguments after the command name; returns the exit status
};

// Every subcommand, in the order --help lists them.
const std::vector<Command>& Commands();

// What a command says when an allocation fails.
inline constexpr char kNoMemoryText[] = "not enough memory";

// Prints "quillon-gif: <message>" on standard error and returns exit status 1: the job failed.
int Fail(const std::string& message);
// The same with exit status 2: the command line is wrong.
int UsageError(const std::string& message);

}  // namespace quillon::cli
