#include "platform/terminal/terminal_modes.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal/child_group.h"
#include "platform/terminal/posix_io.h"
#include "platform/terminal/terminal_guard.h"
#include "platform/terminal/terminal_log.h"
#include "platform/terminal/terminal_sequences.h"
#include "platform/terminal/terminal_signals.h"

namespace zudu {

using namespace sequences;

namespace {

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

}  // namespace

bool beginTerminalSession(int inputFd, int outputFd) {
  termios original = {};
  if (tcgetattr(inputFd, &original) != 0) return false;
  if (!openSignalWake()) return false;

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
  sigset_t unblocked;
  holdSignals(unblocked);
  startGuard(unblocked);
  installSignalHandlers(unblocked);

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
  if (saved.mouseTrackingOn) {
    writeWhileRestoring(saved.outputFd, allMouseModesOff, sizeof allMouseModesOff - 1);
  }
  if (saved.cursorHidden) writeWhileRestoring(saved.outputFd, showCursor, sizeof showCursor - 1);
  tcsetattr(saved.inputFd, TCSANOW, &saved.original);
  // Mouse reports that were on their way when tracking went off would land
  // at the next prompt as garbage; drop what is still unread.
  if (saved.mouseReportSeen) tcflush(saved.inputFd, TCIFLUSH);
  tellGuardRestored();
}

void restoreTerminalForKilledProgram() {
  // CAN: the kill may have cut an escape sequence short, and the terminal
  // would read the restore as the rest of it; where none is open it does
  // nothing.
  constexpr char cancel[] = "\x18";
  writeWhileRestoring(saved.outputFd, cancel, sizeof cancel - 1);
  writeWhileRestoring(saved.outputFd, allMouseModesOff, sizeof allMouseModesOff - 1);
  writeWhileRestoring(saved.outputFd, showCursor, sizeof showCursor - 1);
  tcsetattr(saved.inputFd, TCSANOW, &saved.original);
}

void endTerminalSession(int status) {
  endChildGroup();
  restoreTerminal();
  _exit(statusAfterLogReport(status));
}

}  // namespace zudu
