// The decoy's help screen as plain lines, for a host whose output is no
// screen (a pipe, a file): "zudu /? | less" reads the same rows.
#pragma once

#include <string>

#include "shell/text.h"

namespace zudu {

// The rows showHelp writes, each ending in "\n", with `exitCode` in them.
std::string helpScreenText(const Text& exitCode);

}  // namespace zudu
