#pragma once

#include <string>

namespace quillon {

// Names for new files that never replace anything: a name is free only when nothing has it, not
// even a link (whether or not it leads anywhere), and no write under way is to end under it.

// The most numbered names tried after a name is found taken.
inline constexpr int kMostNumberedNames = 1000;

// `path` with " (n)" before its extension: "Gifs/a.gif", 2 gives "Gifs/a (2).gif".
std::string NumberedName(const std::string& path, int n);

// Whether `path` is free: nothing has the name, and no temporary file beside it that a process
// holds (see temporary_name.h) is to be renamed to it.
bool IsFreeName(const std::string& path);

// `path` when free, else the first free of NumberedName(path, 2), (path, 3), ...; `path` when
// none of them is.
std::string FirstFreeName(const std::string& path);

// Renames `from` to `to` unless something, a link included, has the name `to`: 0, or the errno
// of the failure (EEXIST when the name is taken). Where the file system cannot refuse the
// replace in the rename itself, a second name is linked and the first removed.
int RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace quillon
