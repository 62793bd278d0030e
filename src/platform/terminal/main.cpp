// zudu: the decoy DOS prompt in a terminal.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "build_settings.h"
#include "platform/terminal/exit_code_setting.h"
#include "platform/terminal/posix_dos_services.h"
#include "platform/terminal/terminal_console.h"
#include "platform/terminal/terminal_session.h"
#include "shell/decoy.h"

namespace {

// The status for a start refused before the screen is touched.
constexpr int refusedStatus = 2;

}  // namespace

int main(int argumentCount, char** arguments) {
  using namespace zudu;

  // Refused before anything reaches the screen: a decoy whose exit code
  // cannot be typed could never be ended.
  Text exitCode;
  if (!chooseExitCode(getenv(exitCodeVariable), builtInExitCode, exitCode)) {
    fprintf(stderr,
            "zudu: %s must be exactly four printable ASCII characters (32 to 126), "
            "the last not a blank\n",
            exitCodeVariable);
    return refusedStatus;
  }
  // Without a terminal there is no screen for the decoy, and a decoy that
  // shows nothing would report a failure as success.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    fprintf(stderr, "zudu: standard input and standard output must be a terminal\n");
    return refusedStatus;
  }
  // A background job would take the raw mode from under the shell and its
  // query's answer would land at the shell's prompt.
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  if (foreground >= 0 && foreground != getpgrp()) {
    fprintf(stderr, "zudu: must run in the foreground of its terminal\n");
    return refusedStatus;
  }
  if (!beginTerminalSession(STDIN_FILENO, STDOUT_FILENO)) {
    fprintf(stderr, "zudu: cannot put the terminal into raw mode\n");
    return refusedStatus;
  }

  TerminalConsole console(STDIN_FILENO, STDOUT_FILENO);
  console.reportMouseOnlyWhileWatched(
      holdsEscWhileReportingTheMouse(getenv("STY"), getenv("TERM"), getenv("TMUX")));
  console.start();
  PosixDosServices dos(console, argumentCount, arguments);
  Decoy decoy(console, dos, exitCode);
  startDecoy(decoy);
  dos.endProgram();
}
