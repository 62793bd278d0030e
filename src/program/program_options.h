// The options a host program answers itself, as every command-line tool
// does, before it looks for a screen: --help (or -h) and --version. Any other
// arguments are the decoy's command tail.
#pragma once

#include <string>

#include "shell/text.h"

namespace zudu {

enum class ProgramOption { none, usage, version };

// The option given, when it is the only argument; none otherwise.
ProgramOption programOption(int argumentCount, const char* const* arguments);

// The decoy's command tail: the arguments after the program's name joined
// by single blanks, leading blanks removed; cut at the 255 characters a
// text holds.
Text commandTailFromArguments(int argumentCount, const char* const* arguments);

// What the usage says that differs from one host program to the other.
struct HostDetails {
  // The name the program is started by: "zudu".
  const char* program;
  // Where the decoy runs: "this terminal".
  const char* screen;
  // How someone elsewhere ends the decoy, whole lines each ending in "\n".
  const char* endingFromElsewhere;
  // Where the whole story is told: "man zudu".
  const char* manual;
};

// The usage text: how to start the program, the exit code and its setting,
// how to get out, and where to read more; each line ends in "\n" and fits an
// 80-column screen.
std::string usageText(const HostDetails& host, const char* buildDefaultExitCode);

// The program's name and version on one line: "zudu 1.2.0\n".
std::string versionText(const char* program, const char* version);

}  // namespace zudu
