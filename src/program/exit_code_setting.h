// Where the exit code comes from: the environment variable ZUDU_EXIT_CODE
// when it is set, else the default chosen when the program was built.
#pragma once

#include "shell/text.h"

namespace zudu {

inline constexpr const char* exitCodeVariable = "ZUDU_EXIT_CODE";

// Why a start was refused, one line short enough for an 80-column screen
// behind the program's name ("zudu: ").
inline constexpr const char* exitCodeRefusal =
    "ZUDU_EXIT_CODE must be 4 printable ASCII characters, no trailing space";

// The exit code to use, from the variable's value (nullptr when it is not
// set) or else the build's default. False when the chosen value could never
// be typed to end the decoy; the program must not start then.
bool chooseExitCode(const char* environmentValue, const char* buildDefault, Text& exitCode);

}  // namespace zudu
