#include "platform/terminal/terminal_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace zudu {

namespace {

// CSI ?1003l, CSI ?1006l: any-motion mouse tracking and SGR reports off.
constexpr char mouseTrackingOff[] = "\x1b[?1003l\x1b[?1006l";
// CSI ?25h: show the cursor.
constexpr char cursorShown[] = "\x1b[?25h";

// Everything a signal handler needs to give the terminal back. Written only
// before the handlers are installed or by the main flow between them; read
// by restoreTerminal().
struct SavedTerminal {
  int inputFd = -1;
  int outputFd = -1;
  termios original = {};
  bool active = false;
  volatile sig_atomic_t mouseTrackingOn = 0;
  volatile sig_atomic_t cursorHidden = 0;
  volatile sig_atomic_t mouseReportSeen = 0;
};
SavedTerminal saved;

// The write end of the guard's pipe (see startGuard), -1 without a guard.
int guardPipe = -1;
// What the program writes to the guard when it has restored the terminal.
constexpr char terminalRestored = 'r';

// The self-pipe that wakes poll(2) when a signal arrives, and what arrived.
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t interruptArrived = 0;
volatile sig_atomic_t endingSignal = 0;
volatile sig_atomic_t resizeArrived = 0;

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// A crash ends the program at once: there is no safe point to wait for.
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Job control and a closed pipe must not stop the decoy or take it down.
constexpr int ignoredSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE};

void wakeMainFlow() {
  const int savedErrno = errno;
  const char byte = 0;
  // The pipe is non-blocking: when it is full the main flow is awake anyway.
  [[maybe_unused]] const ssize_t ignored = write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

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
  resizeArrived = 1;
  wakeMainFlow();
}

void onCrash(int signalNumber) {
  restoreTerminal();
  signal(signalNumber, SIG_DFL);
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

// How long the way out waits for a terminal that takes no output before it
// gives the modes back without the last sequences: it must never hang.
constexpr int restoringPatienceMs = 1000;

// A write failed with EAGAIN: another process set O_NONBLOCK on the
// terminal that it shares with this one (the flag belongs to the open file,
// not to a descriptor).
bool wouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

bool hungUp(const pollfd& descriptor) {
  return (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void writeWhileRestoring(const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = write(saved.outputFd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && wouldBlock(errno)) {
      // poll(2) is async-signal-safe; a terminal that stays full is given
      // up on.
      pollfd output = {saved.outputFd, POLLOUT, 0};
      if (poll(&output, 1, restoringPatienceMs) == 1 && !hungUp(output)) continue;
      return;
    }
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
}

// SIGKILL cannot be caught, so a small child keeps the saved settings and
// waits on a pipe that only this process can write to. When the pipe closes
// without the word that the terminal was restored, the program was killed,
// and the guard gives the terminal back in its place. Without a guard (fork
// failed) everything else still works.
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
    writeWhileRestoring(mouseTrackingOff, sizeof mouseTrackingOff - 1);
    writeWhileRestoring(cursorShown, sizeof cursorShown - 1);
    tcsetattr(saved.inputFd, TCSANOW, &saved.original);
  }
  _exit(0);
}

void tellGuardRestored() {
  if (guardPipe < 0) return;
  [[maybe_unused]] const ssize_t ignored = write(guardPipe, &terminalRestored, 1);
}

}  // namespace

bool beginTerminalSession(int inputFd, int outputFd) {
  termios original = {};
  if (tcgetattr(inputFd, &original) != 0) return false;
  if (!openPipe(wakePipe, true)) return false;

  termios raw = original;
  // No break to SIGINT, no parity marks or stripping to 7 bits, no CR and NL
  // translation (Enter must arrive as CR), no XON/XOFF flow control: Ctrl-S
  // and Ctrl-Q are keys like any other and never freeze the screen.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK);
  // No post-processing: the console writes CR LF itself and counts columns.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Eight-bit characters, no parity.
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // No echo, no line editing, no signals from Ctrl-C, Ctrl-Z and Ctrl-\ (they
  // arrive as 3, 26 and 28), no Ctrl-V literal-next.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // A read returns as soon as one byte is there; poll(2) does the waiting.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  saved.inputFd = inputFd;
  saved.outputFd = outputFd;
  saved.original = original;
  saved.active = true;

  // The guard would take a signal sent by name to both (pkill -x zudu) in
  // its first moments, and the program one sent before its handlers are
  // in place: each takes them only once it is ready for them.
  sigset_t held;
  sigset_t unblocked;
  sigemptyset(&held);
  for (const int signalNumber : endingSignals) sigaddset(&held, signalNumber);
  for (const int signalNumber : ignoredSignals) sigaddset(&held, signalNumber);
  sigaddset(&held, SIGWINCH);
  sigprocmask(SIG_BLOCK, &held, &unblocked);
  startGuard(unblocked);

  for (const int signalNumber : ignoredSignals) signal(signalNumber, SIG_IGN);
  for (const int signalNumber : endingSignals) setHandler(signalNumber, onEndingSignal);
  for (const int signalNumber : crashSignals) setHandler(signalNumber, onCrash);
  setHandler(SIGWINCH, onResize);
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);

  // TCSANOW, not TCSAFLUSH: keys typed ahead of the start stay.
  if (tcsetattr(inputFd, TCSANOW, &raw) != 0) {
    saved.active = false;
    tellGuardRestored();
    return false;
  }
  return true;
}

void noteMouseTrackingOn() {
  saved.mouseTrackingOn = 1;
}
void noteCursorHidden(bool hidden) {
  saved.cursorHidden = hidden ? 1 : 0;
}
void noteMouseReportSeen() {
  saved.mouseReportSeen = 1;
}

void restoreTerminal() {
  if (!saved.active) return;
  saved.active = false;
  if (saved.mouseTrackingOn) writeWhileRestoring(mouseTrackingOff, sizeof mouseTrackingOff - 1);
  if (saved.cursorHidden) writeWhileRestoring(cursorShown, sizeof cursorShown - 1);
  tcsetattr(saved.inputFd, TCSANOW, &saved.original);
  // Mouse reports that were on their way when tracking went off would land
  // at the next prompt as garbage; drop what is still unread.
  if (saved.mouseReportSeen) tcflush(saved.inputFd, TCIFLUSH);
  tellGuardRestored();
}

void endTerminalSession(int status) {
  restoreTerminal();
  _exit(status);
}

void endBySignal(int signalNumber) {
  restoreTerminal();
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

int signalWakeDescriptor() {
  return wakePipe[0];
}

void drainSignalWake() {
  char drained[64];
  while (read(wakePipe[0], drained, sizeof drained) > 0) {
  }
}

int takeEndingSignal() {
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

bool takeResize() {
  if (resizeArrived == 0) return false;
  resizeArrived = 0;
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

namespace {

// Waits until `fd` takes output again; false when the terminal is gone (a
// hang-up or an error). SIGTERM, SIGHUP and SIGQUIT end the program even
// while the terminal takes nothing; the wake-up of another signal is handed
// on to the main flow's next wait.
bool waitUntilWritable(int fd, bool& wakeTaken) {
  pollfd descriptors[2] = {{fd, POLLOUT, 0}, {wakePipe[0], POLLIN, 0}};
  for (;;) {
    const int ready = poll(descriptors, 2, -1);
    if (endingSignal != 0) endBySignal(endingSignal);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (hungUp(descriptors[0])) return false;
    if ((descriptors[0].revents & POLLOUT) != 0) return true;
    if (descriptors[1].revents != 0) {
      drainSignalWake();
      wakeTaken = true;
    }
  }
}

}  // namespace

bool writeAll(int fd, const char* bytes, uint64_t count) {
  bool wakeTaken = false;
  bool terminalThere = true;
  while (count > 0 && terminalThere) {
    const ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) {
      // SIGTERM, SIGHUP and SIGQUIT end the program even while the terminal
      // does not take output.
      if (endingSignal != 0) endBySignal(endingSignal);
      continue;
    }
    if (written < 0 && wouldBlock(errno)) {
      terminalThere = waitUntilWritable(fd, wakeTaken);
      continue;
    }
    // EIO, EBADF and the like: the terminal is gone.
    if (written <= 0) terminalThere = false;
    if (written > 0) {
      bytes += written;
      count -= static_cast<uint64_t>(written);
    }
  }
  if (wakeTaken) wakeMainFlow();
  return terminalThere;
}

bool openPipe(int ends[2], bool nonBlocking) {
#if ZUDU_HAVE_PIPE2
  // Linux and the BSDs: both flags set as the pipe is made.
  return pipe2(ends, O_CLOEXEC | (nonBlocking ? O_NONBLOCK : 0)) == 0;
#else
  // POSIX: set afterwards, before anything can be started that inherits
  // them (the program has one thread).
  if (pipe(ends) != 0) return false;
  for (int end = 0; end < 2; ++end) {
    const bool flagsSet =
        fcntl(ends[end], F_SETFD, FD_CLOEXEC) == 0 &&
        (!nonBlocking || fcntl(ends[end], F_SETFL, fcntl(ends[end], F_GETFL) | O_NONBLOCK) == 0);
    if (!flagsSet) {
      close(ends[0]);
      close(ends[1]);
      return false;
    }
  }
  return true;
#endif
}

int64_t monotonicMilliseconds() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace zudu
