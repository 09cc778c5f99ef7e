#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quillon::testing {

// How a test starts a program: the test's environment with `Environment` ("NAME=value") over it,
// its output appended to the file `Output` (else the test's own), its standard input from the
// descriptor `Input` (else the test's).
struct TChildSetup {
  std::vector<std::string> Environment = {};
  std::string Output = {};
  int Input = -1;
};

// A program a test starts (found on PATH) in a process group of its own. It and its group end
// with the object.
class TChildProcess {
 public:
  explicit TChildProcess(const std::vector<std::string>& argv, const TChildSetup& setup = {});
  ~TChildProcess() { Stop(); }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool IsRunning();
  // Its exit status once it ends within `limit`; nothing when it runs on or a signal ended it.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);
  // Ends it and its group at once, as a crash would.
  void Kill();
  // Asks it and its group to end; what is left after a few seconds is killed.
  void Stop();

 private:
  // Reaps it when it has ended; whether it has.
  bool Ended(bool block = false);

  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// What a shell command line printed on its standard output.
std::string OutputOf(const std::string& commandLine);

}  // namespace quillon::testing
