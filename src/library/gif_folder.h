#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

// The folder the recordings are saved in: the program folder + "Gifs/".
std::string GifsFolder();

// The names of every entry of `folder` that is not itself a folder (hidden files and any
// extension included) nor a file being written, in byte order of the names. A missing or
// unreadable folder gives none.
std::vector<std::string> ListGifFolder(const std::string& folder);

// Size of the file at `path` in bytes; 0 when it cannot be read or is not a file.
uint64_t FileSizeOrZero(const std::string& path);

// True when `path` names a regular file (not a link, not a folder) directly inside `folder`.
bool IsRegularFileIn(const std::string& path, const std::string& folder);

}  // namespace quillon
