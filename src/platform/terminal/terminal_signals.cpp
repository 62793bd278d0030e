#include "platform/terminal/terminal_signals.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "platform/terminal/child_group.h"
#include "platform/terminal/posix_io.h"
#include "platform/terminal/terminal_log.h"
#include "platform/terminal/terminal_modes.h"

namespace zudu {

namespace {

// The self-pipe that wakes poll(2) when a signal arrives, and what arrived.
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t interruptArrived = 0;
volatile sig_atomic_t endingSignal = 0;
volatile sig_atomic_t windowResized = 0;

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// A crash ends the program at once: there is no safe point to wait for.
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Job control and a closed pipe must not stop the decoy or take it down.
constexpr int ignoredSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE};

// SIGINT, SIGTERM, SIGHUP and SIGQUIT are acted on at the main flow's next
// wait, so they never cut into a half-written escape sequence.
void onEndingSignal(int signalNumber) {
  if (signalNumber == SIGINT) {
    interruptArrived = 1;
  } else {
    endingSignal = signalNumber;
  }
  wakeMainFlow();
}

void onResize(int) {
  windowResized = 1;
  wakeMainFlow();
}

// How every end by a signal begins: its record, the child group ended, the
// terminal given back and the signal's own action restored.
void giveBackFor(int signalNumber) {
  recordInLogFromHandler(LogEvent::endSignal, signalName(signalNumber));
  endChildGroup();
  restoreTerminal();
  signal(signalNumber, SIG_DFL);
}

void onCrash(int signalNumber) {
  giveBackFor(signalNumber);
  raise(signalNumber);
}

void setHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  // No SA_RESTART: a blocked write or wait returns with EINTR, so SIGTERM
  // ends the program at once even then.
  action.sa_flags = 0;
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

bool openSignalWake() {
  return openPipe(wakePipe, true);
}

void holdSignals(sigset_t& unblocked) {
  sigset_t held;
  sigemptyset(&held);
  for (const int signalNumber : endingSignals) sigaddset(&held, signalNumber);
  for (const int signalNumber : ignoredSignals) sigaddset(&held, signalNumber);
  sigaddset(&held, SIGWINCH);
  sigprocmask(SIG_BLOCK, &held, &unblocked);
}

void installSignalHandlers(const sigset_t& unblocked) {
  for (const int signalNumber : ignoredSignals) signal(signalNumber, SIG_IGN);
  for (const int signalNumber : endingSignals) setHandler(signalNumber, onEndingSignal);
  for (const int signalNumber : crashSignals) setHandler(signalNumber, onCrash);
  setHandler(SIGWINCH, onResize);
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);
}

void endBySignal(int signalNumber) {
  giveBackFor(signalNumber);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

bool terminatingSignalArrived() {
  return endingSignal != 0;
}

void endOnTerminatingSignal() {
  if (endingSignal != 0) endBySignal(endingSignal);
}

int signalWakeDescriptor() {
  return wakePipe[0];
}

void drainSignalWake() {
  char drained[64];
  while (read(wakePipe[0], drained, sizeof drained) > 0) {
  }
}

void wakeMainFlow() {
  const int savedErrno = errno;
  const char byte = 0;
  // The pipe is non-blocking: when it is full the main flow is awake anyway.
  [[maybe_unused]] const ssize_t ignored = write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

int nextEndingSignal() {
  if (endingSignal != 0) {
    const int signalNumber = endingSignal;
    endingSignal = 0;
    return signalNumber;
  }
  if (interruptArrived != 0) {
    interruptArrived = 0;
    return SIGINT;
  }
  return 0;
}

bool resizeArrived() {
  if (windowResized == 0) return false;
  windowResized = 0;
  return true;
}

void resetSignalsForChild() {
  for (const int signalNumber : ignoredSignals) signal(signalNumber, SIG_DFL);
  for (const int signalNumber : endingSignals) signal(signalNumber, SIG_DFL);
  for (const int signalNumber : crashSignals) signal(signalNumber, SIG_DFL);
  signal(SIGWINCH, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace zudu
