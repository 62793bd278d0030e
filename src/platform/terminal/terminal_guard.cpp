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
// What the program tells the guard, one message a write: a pipe never
// splits a write that small.
struct GuardMessage {
  char word;
  pid_t childGroup;
};
// The terminal has been restored and the child group ended.
constexpr char terminalRestored = 'r';
// The child group to end after a kill is now `childGroup` (0: none).
constexpr char childGroupNoted = 'g';

void tellGuard(char word, pid_t childGroup) {
  if (guardPipe < 0) return;
  const GuardMessage message = {word, childGroup};
  [[maybe_unused]] const ssize_t ignored = write(guardPipe, &message, sizeof message);
}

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
  pid_t childGroup = 0;
  GuardMessage message = {};
  for (;;) {
    const ssize_t got = read(guard[0], &message, sizeof message);
    if (got < 0 && errno == EINTR) continue;
    if (got == sizeof message && message.word == terminalRestored) _exit(0);
    if (got != sizeof message || message.word != childGroupNoted) break;
    childGroup = message.childGroup;
  }
  // The pipe closed without the word: the program was killed.
  if (childGroup > 0) kill(-childGroup, SIGKILL);
  restoreTerminalForKilledProgram();
  // The program died without a word of its own.
  recordInLog(LogEvent::endKilled, Text());
  _exit(0);
}

void tellGuardRestored() {
  tellGuard(terminalRestored, 0);
}

void tellGuardChildGroup(pid_t group) {
  tellGuard(childGroupNoted, group);
}

}  // namespace zudu
