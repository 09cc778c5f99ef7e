// Linked into a test program, this flock stands in for the C library's for the whole program.
#include "support/racing_flock.h"

#include <dlfcn.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <utility>

namespace quillon::testing {

namespace {

// The one pending race shared by every thread: the name to match, the callback still to run (empty
// once it has been taken) and whether one has run. Lock guards all three.
struct TPendingRace {
  std::mutex Lock;
  std::string Name;
  std::function<void()> Race;
  bool Ran = false;
};

// It is built on first use, so a flock call made while statics are still being set up finds it
// ready.
TPendingRace& Pending() {
  static TPendingRace pending;
  return pending;
}

std::string PathOf(int fd) {
  char path[PATH_MAX];
  // readlink writes no terminator, so the length it returns bounds the string; at most PATH_MAX-1
  // bytes are read.
  const ssize_t length =
      ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
  return length > 0 ? std::string(path, size_t(length)) : std::string();
}

}  // namespace

void RaceNextLock(const std::string& name, std::function<void()> race) {
  std::lock_guard<std::mutex> guard(Pending().Lock);
  Pending().Name = name;
  Pending().Race = std::move(race);
  Pending().Ran = false;
}

bool RaceRan() {
  std::lock_guard<std::mutex> guard(Pending().Lock);
  return Pending().Ran;
}

}  // namespace quillon::testing

extern "C" int flock(int fd, int operation) {
  using namespace quillon::testing;
  // Looked up once as the next flock in symbol order after this one, which is the C library's.
  static const auto real = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
  std::function<void()> race;
  if ((operation & LOCK_EX) != 0) {
    std::lock_guard<std::mutex> guard(Pending().Lock);
    if (Pending().Race && PathOf(fd).find(Pending().Name) != std::string::npos) {
      // Moving the callback out under the mutex makes it run once. It runs after the mutex is
      // released, so the flock calls it makes come back in here without a deadlock and, with Race
      // now empty, pass straight to real.
      race = std::move(Pending().Race);
      Pending().Race = nullptr;
      Pending().Ran = true;
    }
  }
  if (race) race();
  return real(fd, operation);
}
