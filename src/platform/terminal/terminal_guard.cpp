#include "platform/terminal/terminal_guard.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "platform/terminal/posix_io.h"
#include "platform/terminal/terminal_log.h"
#include "platform/terminal/terminal_modes.h"

namespace zudu {

namespace {

// The write end of the guard's pipe, -1 without a guard.
int guardPipe = -1;
// What the program writes to the guard when it has restored the terminal.
constexpr char terminalRestored = 'r';

}  // namespace

void startGuard(const sigset_t& unblocked) {
  int guard[2];
  if (!openPipe(guard, false)) return;
  const pid_t child = fork();
  if (child < 0) {
    close(guard[0]);
    close(guard[1]);
    return;
  }
  if (child > 0) {
    close(guard[0]);
    guardPipe = guard[1];
    return;
  }
  close(guard[1]);
  // Signals meant for the program (a hangup of the terminal, job control,
  // a kill of the process group) must not take the guard first. When it
  // restores from the background, an ignored SIGTTOU lets it.
  constexpr int guardIgnores[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGTSTP,
                                  SIGTTIN, SIGTTOU, SIGPIPE, SIGWINCH};
  for (const int signalNumber : guardIgnores) signal(signalNumber, SIG_IGN);
  // Only now, ignored, may they come (one sent meanwhile is dropped).
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);
  char word = 0;
  ssize_t got = 0;
  do {
    got = read(guard[0], &word, 1);
  } while (got < 0 && errno == EINTR);
  if (got != 1 || word != terminalRestored) {
    restoreTerminalForKilledProgram();
    // The program died without a word of its own.
    recordInLog(LogEvent::endKilled, Text());
  }
  _exit(0);
}

void tellGuardRestored() {
  if (guardPipe < 0) return;
  [[maybe_unused]] const ssize_t ignored = write(guardPipe, &terminalRestored, 1);
}

}  // namespace zudu
