#pragma once

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "test_user.h"

namespace quillon::testing {

// A desktop session started by a script for one test program, in a runtime folder of its own,
// as the user of TTestUser; everything it started ends with it. The script is called as
// SCRIPT RUNTIME_FOLDER WALLPAPER WIDTH HEIGHT; once the session runs it writes
// RUNTIME_FOLDER/environment (one NAME=value per line), or RUNTIME_FOLDER/problem on failure.
class TDesktopSession {
 public:
  TDesktopSession(const std::string& script, const QImage& wallpaper);
  virtual ~TDesktopSession();
  TDesktopSession(const TDesktopSession&) = delete;
  TDesktopSession& operator=(const TDesktopSession&) = delete;

  // Empty when the session runs; else why not, with the script's first error.
  const std::string& Problem() const { return problem_; }
  // What a client of the session needs ("NAME=value": its buses, displays, folders).
  const std::vector<std::string>& Environment() const { return environment_; }
  std::vector<std::string> AsUser(std::vector<std::string> argv) const {
    return user_.AsUser(std::move(argv));
  }
  void HandOver(const std::string& path) const { user_.HandOver(path); }
  // Runs a shell command line as a client of the session for at most `seconds`; returns what it
  // printed.
  std::string Run(const std::string& command, int seconds = 20) const;

 private:
  TTestUser user_;
  std::string runtime_;
  std::string problem_;
  std::vector<std::string> environment_;
  std::unique_ptr<TChildProcess> session_;
};

}  // namespace quillon::testing
