#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// The whole content of a regular file; nullopt when it is missing, not a regular file or
// unreadable.
std::optional<std::string> ReadFileText(const std::string& path);

// True when something (a file, a folder, a link) exists at the path.
bool PathExists(const std::string& path);

// Replaces the file at `path` with `content` atomically: the content goes into a temporary file in
// the same folder, which is flushed to disk and then renamed over the target, so a crash or a full
// disk leaves the old file (or no file), never a part-written one. A link is followed and its
// target replaced; an existing file keeps its permissions. A read-only file or folder, or a folder
// at the path, is left alone. Returns whether the file was replaced.
bool ReplaceFileAtomically(const std::string& path, std::string_view content);

}  // namespace quillon
