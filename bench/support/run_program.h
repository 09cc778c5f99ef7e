#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace quillon {

// What one run of a program took: its wall time and its peak memory (resident set).
struct TProgramRun {
  double Seconds = 0;
  long PeakBytes = 0;
};

// Runs a program without a shell, its output to /dev/null and, given `input`, that file as its
// standard input. A peer that fails ends the benchmark: its figures would mean nothing.
inline TProgramRun RunMeasured(std::vector<std::string> arguments, const std::string& input = {}) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    if (!input.empty()) {
      const int fd = open(input.c_str(), O_RDONLY);
      if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) _exit(126);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          usage.ru_maxrss * 1024L};
}

// The same; returns its wall time in seconds.
inline double RunProgram(std::vector<std::string> arguments, const std::string& input = {}) {
  return RunMeasured(std::move(arguments), input).Seconds;
}

}  // namespace quillon
