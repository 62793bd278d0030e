// The start every host program makes before it looks for a screen: its own
// options answered, the exit code chosen or refused.
#pragma once

#include <string>

#include "program/program_options.h"
#include "shell/text.h"

namespace zudu {

// The status for a start refused before the screen is touched.
inline constexpr int refusedStatus = 2;

// Writes all of `text` to standard output: 0 when it got there, 1 when not.
int writeToStandardOutput(const std::string& text);

// Answers --help, -h and --version on standard output, and refuses, with
// one line on standard error, an exit code that could never be typed to end
// the decoy. True when the program goes on, with `exitCode` chosen; false
// when it is to end now with `status`.
bool startHostProgram(int argumentCount, const char* const* arguments, const HostDetails& host,
                      Text& exitCode, int& status);

}  // namespace zudu
