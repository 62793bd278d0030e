// Working directories of a POSIX system shown as DOS paths, so that the
// prompt reads as a DOS machine's would.
#pragma once

#include <string>
#include <string_view>

#include "shell/text.h"

namespace zudu {

// The longest directory DOS keeps after "C:\".
inline constexpr size_t longestDosDirectory = 63;

// The 8.3 name DOS tools give a file of this long name: upper case, blanks
// and extra periods dropped, forbidden characters made "_", and a name that
// had to be changed or shortened cut to six characters and given "~1"
// ("Documents" is "DOCUME~1", "PROJECTS" stays).
std::string shortDosName(std::string_view longName);

// The DOS form of an absolute path: "/" is "C:\", under WSL "/mnt/d/games"
// is "D:\GAMES", anything else is below C:. Components that would pass the
// 63 characters DOS allows are left off, so the path names the deepest
// ancestor that fits. The empty text for a path that is not absolute.
Text dosPathForDirectory(std::string_view path, bool onWsl);

}  // namespace zudu
