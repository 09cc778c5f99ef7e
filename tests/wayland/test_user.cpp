#include "test_user.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace quillon::testing {

namespace {

using namespace std::chrono_literals;

constexpr const char* kUser = "quillon-test";

}  // namespace

TTestUser::TTestUser() : uid_(getuid()), gid_(getgid()) {
  if (uid_ != 0) return;
  // Test programs run side by side may both find the user missing: one useradd then fails on
  // the other's lock, and the user appears a moment later.
  for (int tries = 0; tries < 20 && !getpwnam(kUser); ++tries) {
    if (std::system("useradd -m quillon-test >/dev/null 2>&1") == 0) break;
    std::this_thread::sleep_for(250ms);
  }
  const passwd* user = getpwnam(kUser);
  if (!user) {
    problem_ = "cannot create the user quillon-test";
    return;
  }
  uid_ = user->pw_uid;
  gid_ = user->pw_gid;
  prefix_ = "setpriv --reuid=" + std::to_string(uid_) + " --regid=" + std::to_string(gid_) +
            " --clear-groups ";
}

std::vector<std::string> TTestUser::AsUser(std::vector<std::string> argv) const {
  if (prefix_.empty()) return argv;
  argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(uid_),
                             "--regid=" + std::to_string(gid_), "--clear-groups"});
  return argv;
}

void TTestUser::HandOver(const std::string& path) const {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
    if (lchown(entry.path().c_str(), uid_, gid_) != 0) std::perror("chown");
  if (lchown(path.c_str(), uid_, gid_) != 0) std::perror("chown");
}

}  // namespace quillon::testing
