// Working directories of a POSIX system shown as DOS paths, so that the
// prompt reads as a DOS machine's would.
#pragma once

#include <string_view>

#include "shell/text.h"

namespace zudu {

// The DOS form of an absolute path: "/" is "C:\", under WSL "/mnt/d/games"
// is "D:\GAMES", anything else is below C:, each name in its 8.3 form and
// as deep as DOS's 63 characters allow. The empty text for a path that is
// not absolute.
Text dosPathForDirectory(std::string_view path, bool onWsl);

}  // namespace zudu
