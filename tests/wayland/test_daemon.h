#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quillon::testing {

// A program a test starts in a process group of its own, with the test's environment plus
// `environment` ("NAME=value"), its output in `log`. It and its group end with the object.
class TTestDaemon {
 public:
  TTestDaemon(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
              const std::string& log);
  ~TTestDaemon();
  TTestDaemon(const TTestDaemon&) = delete;
  TTestDaemon& operator=(const TTestDaemon&) = delete;

  bool IsRunning();

 private:
  pid_t pid_ = -1;
};

// What a shell command line printed (its standard output).
std::string OutputOf(const std::string& commandLine);

// Waits up to `milliseconds` for `path` to exist.
bool WaitForPath(const std::string& path, int milliseconds);

}  // namespace quillon::testing
