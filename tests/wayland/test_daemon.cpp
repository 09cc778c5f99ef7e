/*
 * Starts a test program with posix_spawn in a process group of its own, with its output appended
 * to a log and the test's environment merged in, and ends that whole group when the object goes.
 * Also holds helpers that wait for a path to appear and read a command's output.
 */
#include "test_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/wait_for.h"

namespace quillon::testing {

using namespace std::chrono_literals;

TTestDaemon::TTestDaemon(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, const std::string& log) {
  std::vector<std::string> variables = environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    // The name keeps its '=', so "PATH=" cannot match "PATHX=…"; an entry without '=' gives npos+1
    // = 0, an empty name, and is dropped whenever `environment` is non-empty.
    const std::string name = variable.substr(0, variable.find('=') + 1);
    bool replaced = false;
    for (const std::string& own : environment) replaced = replaced || own.rfind(name, 0) == 0;
    if (!replaced) variables.push_back(variable);
  }
  // These point into the copies `variables` and `arguments`, which outlive the spawn call.
  std::vector<char*> envp, args;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = argv;
  for (std::string& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child lead a new group whose id is its pid, so -pid_ reaches it and
  // everything it starts.
  posix_spawnattr_setpgroup(&attributes, 0);
  if (posix_spawnp(&pid_, args[0], &files, &attributes, args.data(), envp.data()) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
}

TTestDaemon::~TTestDaemon() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGTERM);
  // waitpid returns nonzero once the child is reaped or on error; KILL then goes to the group
  // anyway to end leftovers, and a blocking waitpid reaps a leader that ignored TERM.
  const bool ended = WaitFor([&] { return waitpid(pid_, nullptr, WNOHANG) != 0; }, 5s, 25ms);
  kill(-pid_, SIGKILL);
  if (!ended) waitpid(pid_, nullptr, 0);
}

bool TTestDaemon::IsRunning() {
  return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

bool WaitForPath(const std::string& path, int milliseconds) {
  return WaitFor([&] { return std::filesystem::exists(path); },
                 std::chrono::milliseconds(milliseconds), 25ms);
}

std::string OutputOf(const std::string& commandLine) {
  std::string output;
  if (FILE* pipe = popen(commandLine.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

}  // namespace quillon::testing
