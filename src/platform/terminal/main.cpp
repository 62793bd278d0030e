// zudu: the decoy DOS prompt in a terminal.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/terminal/posix_dos_services.h"
#include "platform/terminal/screen_mouse_policy.h"
#include "platform/terminal/terminal_console.h"
#include "platform/terminal/terminal_log.h"
#include "platform/terminal/terminal_modes.h"
#include "program/help_text.h"
#include "program/log_record.h"
#include "program/program_start.h"
#include "shell/decoy.h"

namespace {

// What the usage says of this program.
constexpr zudu::HostDetails terminalHost = {
    "zudu",
    "this terminal",
    "From another terminal, as Ctrl-C would end a DOS program (pts/3 stands for\n"
    "the decoy's terminal; ps -e -o pid,tty,comm | grep zudu lists them):\n"
    "  pkill -INT -t pts/3 -x zudu\n",
    "man zudu",
};

// The decoy moves the cursor; TERM unset, empty or "dumb" names a terminal
// that cannot (an editor's shell buffer, a serial line): its escape
// sequences would arrive as garbage. Nullptr when TERM allows the decoy, or
// else how TERM stands.
const char* terminalThatCannotMoveTheCursor(const char* term) {
  if (term == nullptr) return "not set";
  if (term[0] == '\0') return "empty";
  if (strcmp(term, "dumb") == 0) return "dumb";
  return nullptr;
}

}  // namespace

int main(int argumentCount, char** arguments) {
  using namespace zudu;

  Text exitCode;
  int status = 0;
  if (!startHostProgram(argumentCount, arguments, terminalHost, exitCode, status)) return status;

  const bool onTerminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  const char* unfitTerminal = terminalThatCannotMoveTheCursor(getenv("TERM"));
  // The help screen moves no cursor: where there is no terminal to drive it
  // is written as plain lines ("zudu /? | less").
  if ((!onTerminal || unfitTerminal != nullptr) &&
      isHelpSwitch(commandTailFromArguments(argumentCount, arguments))) {
    return writeToStandardOutput(helpScreenText(exitCode));
  }
  // Without a terminal there is no screen for the decoy, and a decoy that
  // shows nothing would report a failure as success.
  if (!onTerminal) {
    fprintf(stderr, "zudu: standard input and standard output must be a terminal\n");
    return refusedStatus;
  }
  if (unfitTerminal != nullptr) {
    fprintf(stderr, "zudu: needs a terminal that can move its cursor (TERM is %s)\n",
            unfitTerminal);
    return refusedStatus;
  }
  // A background job would take the raw mode from under the shell and its
  // query's answer would land at the shell's prompt.
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  if (foreground >= 0 && foreground != getpgrp()) {
    fprintf(stderr, "zudu: must run in the foreground of its terminal\n");
    return refusedStatus;
  }
  // The owner's log, ZUDU_LOG: one that cannot be written is refused as a
  // bad exit code is, before the screen is touched.
  const char* logPath = getenv(logVariable);
  std::string logProblem;
  if (logPath != nullptr && logPath[0] != '\0' &&
      !openTerminalLog(logPath, STDIN_FILENO, logProblem)) {
    const Text refusal = logRefusal("zudu", logPath, logProblem.c_str());
    fprintf(stderr, "%.*s\n", static_cast<int>(refusal.length()), refusal.data());
    return refusedStatus;
  }
  if (!beginTerminalSession(STDIN_FILENO, STDOUT_FILENO)) {
    fprintf(stderr, "zudu: cannot put the terminal into raw mode\n");
    return refusedStatus;
  }

  TerminalConsole console(STDIN_FILENO, STDOUT_FILENO);
  console.reportMouseOnlyWhileWatched(
      holdsEscWhileReportingTheMouse(getenv("STY"), getenv("TERM"), getenv("TMUX")));
  // On SIGINT, as DOS's break handler: "Break", then exit status 0.
  console.setBreakHandler([](TerminalConsole& broken) {
    recordInLog(LogEvent::endBreak, Text());
    showBreak(broken);
    broken.endProgram();
  });
  console.start();
  PosixDosServices dos(console, argumentCount, arguments);
  TerminalLog log;
  Decoy decoy(console, dos, exitCode, log);
  startDecoy(decoy);
  dos.endProgram();
}
