/*
 * Starts a program with posix_spawnp in a new process group whose id is the child's pid, so Kill
 * and Stop can signal the whole group through kill(-pid). The child's environment is
 * setup.Environment, followed by each inherited variable whose name the setup does not set. Ended
 * reaps the child once with waitpid and keeps its status for IsRunning, WaitForExit and Stop. If
 * spawning fails, pid_ stays -1, and the other methods then have nothing to wait for or signal.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "support/wait_for.h"

namespace quillon::testing {

using namespace std::chrono_literals;

TChildProcess::TChildProcess(const std::vector<std::string>& argv, const TChildSetup& setup) {
  std::vector<std::string> variables = setup.Environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    // The name keeps its '=', so "PATH=" cannot match an own entry such as "PATHX=1".
    const std::string name = variable.substr(0, variable.find('=') + 1);
    bool replaced = false;
    // rfind(name, 0) == 0 is a prefix test: it is true when the own entry starts with this name.
    for (const std::string& own : setup.Environment) replaced = replaced || own.rfind(name, 0) == 0;
    if (!replaced) variables.push_back(variable);
  }
  std::vector<char*> envp, args;
  // These pointers point into variables and arguments, which stay alive until posix_spawnp has
  // returned.
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = argv;
  for (std::string& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (setup.Input >= 0) posix_spawn_file_actions_adddup2(&files, setup.Input, STDIN_FILENO);
  if (!setup.Output.empty()) {
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, setup.Output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Opening the file comes first, then stderr becomes a copy of stdout, so both streams append
    // to the same Output file.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // A group id of 0 gives the child a new group whose id equals its own pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  // An empty argv spawns nothing and leaves pid_ at -1.
  if (args[0] == nullptr ||
      posix_spawnp(&pid_, args[0], &files, &attributes, args.data(), envp.data()) != 0)
    pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
}

bool TChildProcess::Ended(bool block) {
  // With WNOHANG, waitpid returns 0 while the child runs. Once ended_ is true, waitpid is not
  // called again, and status_ keeps the reaped value.
  if (!ended_ && pid_ > 0) ended_ = waitpid(pid_, &status_, block ? 0 : WNOHANG) == pid_;
  return ended_;
}

bool TChildProcess::IsRunning() {
  return pid_ > 0 && !Ended();
}

std::optional<int> TChildProcess::WaitForExit(std::chrono::milliseconds limit) {
  // WaitFor polls Ended every 25 ms until limit runs out. A child ended by a signal fails
  // WIFEXITED, so the result is nothing.
  if (pid_ <= 0 || !WaitFor([&] { return Ended(); }, limit, 25ms) || !WIFEXITED(status_))
    return std::nullopt;
  return WEXITSTATUS(status_);
}

void TChildProcess::Kill() {
  if (pid_ <= 0) return;
  // The group outlives its leader: what the program started ends too.
  kill(-pid_, SIGKILL);
  // A blocking reap is used here because SIGKILL cannot be caught.
  Ended(true);
}

void TChildProcess::Stop() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGTERM);
  // This returns when the leader ends or after 5 s. Kill then sends SIGKILL to the group, so any
  // members still running end too.
  WaitFor([&] { return Ended(); }, 5s, 25ms);
  Kill();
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
