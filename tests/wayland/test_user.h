#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quillon::testing {

// The user a test's desktop session runs as: the test's own, or "quillon-test" (created when
// missing) when the test runs as root, which compositors refuse.
class TTestUser {
 public:
  TTestUser();

  // Empty when the user is there; else why not.
  const std::string& Problem() const { return problem_; }
  uid_t Uid() const { return uid_; }
  // "setpriv ... " when running as root, else empty: put before a shell command line.
  const std::string& Prefix() const { return prefix_; }
  // `argv` run as the user.
  std::vector<std::string> AsUser(std::vector<std::string> argv) const;
  // Gives `path` and what it holds to the user.
  void HandOver(const std::string& path) const;

 private:
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string prefix_;
  std::string problem_;
};

}  // namespace quillon::testing
