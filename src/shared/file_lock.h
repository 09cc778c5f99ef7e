#pragma once

#include <string>

namespace quillon {

// A file that is being written (a temporary on its way to its name, a recording's spool) is held
// with an exclusive advisory lock (flock) for as long as it is written, so that the clean-up of
// another process starting meanwhile leaves it alone: that clean-up removes only files whose
// lock it can take.

// Takes the lock of a file this process has just created by name, through `fd`, waiting for
// another process's clean-up that found the file first. False when that clean-up has removed it:
// the caller then closes `fd` and creates another. On a file system without locks the file is
// written unlocked.
bool LockNewFile(int fd);

// Whether a process holds the lock of the file at `path` (a link is not followed).
bool IsLockHeld(const std::string& path);

// Removes the file at `path` (a link is not followed) unless a process holds its lock, or its
// lock cannot be tried; whether it was removed.
bool RemoveUnlessLocked(const std::string& path);

}  // namespace quillon
