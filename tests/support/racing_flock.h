#pragma once

#include <functional>
#include <string>

namespace quillon::testing {

// A test program built with racing_flock.cpp takes its file locks through a stand-in for flock,
// which can let another party in at the worst moment: just before a lock.

// Runs `race` once, just before the next exclusive lock this process asks for on a file whose
// path contains `name`, as another process that finds the file between its creation and its
// lock would. The locks `race` takes itself go through untouched.
void RaceNextLock(const std::string& name, std::function<void()> race);

// Whether the race set by RaceNextLock has run.
bool RaceRan();

}  // namespace quillon::testing
