#pragma once

#include <chrono>
#include <thread>

namespace quillon::testing {

// Asks `condition` every `every` until it holds or `limit` has passed; whether it held.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit,
             std::chrono::milliseconds every = std::chrono::milliseconds(100)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(every);
  }
  return condition();
}

}  // namespace quillon::testing
