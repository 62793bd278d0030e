#include "program/program_start.h"

#include <stdio.h>
#include <stdlib.h>

#include "program/build_settings.h"
#include "program/exit_code_setting.h"

namespace zudu {

int writeToStandardOutput(const std::string& text) {
  const bool written = fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return fflush(stdout) == 0 && written ? 0 : 1;
}

bool startHostProgram(int argumentCount, const char* const* arguments, const HostDetails& host,
                      Text& exitCode, int& status) {
  // The program's own options need no screen: "zudu --help | less".
  switch (programOption(argumentCount, arguments)) {
    case ProgramOption::usage:
      status = writeToStandardOutput(usageText(host, builtInExitCode));
      return false;
    case ProgramOption::version:
      status = writeToStandardOutput(versionText(host.program, programVersion));
      return false;
    case ProgramOption::none:
      break;
  }
  // Refused before anything reaches the screen: a decoy whose exit code
  // cannot be typed could never be ended.
  if (!chooseExitCode(getenv(exitCodeVariable), builtInExitCode, exitCode)) {
    fprintf(stderr, "%s: %s\n", host.program, exitCodeRefusal);
    status = refusedStatus;
    return false;
  }
  return true;
}

}  // namespace zudu
