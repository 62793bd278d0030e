// TerminalConsole's input: the pump that waits on the terminal and the
// signals, the keys and mouse reports it decodes, and the mouse modes.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "platform/terminal/console_mouse.h"
#include "platform/terminal/posix_io.h"
#include "platform/terminal/terminal_console.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/terminal_sequences.h"
#include "platform/terminal/terminal_signals.h"

namespace zudu {

using namespace sequences;

namespace {

// Keys kept unread at most, as in the PC's keyboard buffer. While the shell
// reads keys, input is taken from the terminal only as fast as this buffer
// has room, so a paste arrives whole; while a tone sounds, the terminal is
// drained and the keys past these are lost, as on the PC. Without that limit
// a flood typed at a full line would beep for minutes, one tone per key.
constexpr size_t keyBufferLimit = 15;

}  // namespace

void TerminalConsole::enableMouseOnce() {
  if (mouseEnabled_) return;
  mouseEnabled_ = true;
  if (!mouseOnlyWhileWatched_) {
    output_ += anyMotionTrackingOn;
    mouseTracked_ = true;
  }
  output_ += sgrMouseReports;
  // Undone on the way out, tracking or not.
  noteMouseTrackingOn();
  flush();
  connectConsoleMouse();
}

void TerminalConsole::connectConsoleMouse() {
  // The Linux console reports no mouse itself: gpm's, where it runs. gpm may
  // start after the decoy (a decoy before the login prompt): each watch of
  // the mouse looks for it again.
  if (onVirtualConsole_ && consoleMouseFd_ < 0) consoleMouseFd_ = openConsoleMouse();
}

void TerminalConsole::watchMouse() {
  enableMouseOnce();
  connectConsoleMouse();
  if (mouseTracked_) return;
  output_ += anyMotionTrackingOn;
  mouseTracked_ = true;
  // The pointer went unreported until now: its first report tells where it
  // is, not how far it moved.
  mouse_.forgetCell();
  writeOutput();
}

bool TerminalConsole::pumpInput(int timeoutMs, int otherFd) {
  if (decoder_.isWaiting()) {
    // Wake in time to settle a lone Esc.
    const Milliseconds untilDeadline = decoder_.deadline() - monotonicMilliseconds();
    const int settleIn = untilDeadline > 0 ? static_cast<int>(untilDeadline) : 0;
    if (timeoutMs < 0 || settleIn < timeoutMs) timeoutMs = settleIn;
  }
  // poll(2) passes over a descriptor of -1: no other one, no console mouse.
  pollfd descriptors[4] = {{inputFd_, POLLIN, 0},
                           {signalWakeDescriptor(), POLLIN, 0},
                           {otherFd, POLLIN, 0},
                           {consoleMouseFd_, POLLIN, 0}};
  const int ready = poll(descriptors, 4, timeoutMs);
  if (ready < 0 && errno != EINTR) loseTerminal();

  if (ready > 0 && descriptors[1].revents != 0) drainSignalWake();
  const bool terminalReady = ready > 0 && descriptors[0].revents != 0;
  if (terminalReady) {
    uint8_t bytes[1024];
    const size_t room = keys_.size() < keyBufferLimit ? keyBufferLimit - keys_.size() : 1;
    const ssize_t got = read(inputFd_, bytes, toneSounding_ ? sizeof bytes : room);
    // End of file or EIO: the terminal is gone, and waiting on would spin.
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) loseTerminal();
    if (got > 0) decode(bytes, static_cast<size_t>(got), monotonicMilliseconds());
  }
  if (ready > 0 && descriptors[3].revents != 0) takeConsoleMouseEvent();
  handleSignals();
  if (!terminalReady && decoder_.isWaiting()) {
    // No byte waits: a sequence that is still unfinished at its deadline
    // is settled now.
    TerminalEvent event;
    if (decoder_.expire(monotonicMilliseconds(), event)) handleEvent(event);
  }
  if (resizePending_ && !askingCursor_) adoptSizeChange();
  return otherFd >= 0 && ready > 0 && descriptors[2].revents != 0;
}

void TerminalConsole::decode(const uint8_t* bytes, size_t count, Milliseconds now) {
  for (size_t index = 0; index < count; ++index) {
    TerminalEvent event;
    if (decoder_.push(bytes[index], now, event)) handleEvent(event);
    if (decoder_.nextQueuedEvent(event)) handleEvent(event);
  }
}

void TerminalConsole::handleEvent(const TerminalEvent& event) {
  switch (event.kind) {
    case TerminalEvent::Kind::key:
      if (keys_.size() < keyBufferLimit) keys_.push_back(event.key);
      return;
    case TerminalEvent::Kind::mouse:
      if (!mouseSeen_) noteMouseReportSeen();
      mouseSeen_ = true;
      mouse_.report(event.row, event.column, event.buttons);
      return;
    case TerminalEvent::Kind::cursorPosition:
      decoder_.setCursorQueryPending(false);
      if (askingCursor_) {
        cursorReportArrived_ = true;
        reportedRow_ = event.row;
        reportedColumn_ = event.column;
      }
      return;
    case TerminalEvent::Kind::deviceAttributes:
      decoder_.setCursorQueryPending(false);
      attributesArrived_ = true;
      return;
  }
}

void TerminalConsole::takeConsoleMouseEvent() {
  ConsoleMouseReport report;
  switch (readConsoleMouse(report)) {
    case ConsoleMouseRead::report:
      mouseSeen_ = true;
      mouse_.report(report.row, report.column, report.buttons);
      return;
    case ConsoleMouseRead::nothing:
      return;
    case ConsoleMouseRead::closed:
      consoleMouseFd_ = -1;
      return;
  }
}

void TerminalConsole::handleSignals() {
  if (resizeArrived()) resizePending_ = true;
  const int signalNumber = nextEndingSignal();
  if (signalNumber == SIGINT && breakHandler_ != nullptr) {
    output_.clear();
    breakHandler_(*this);
  }
  if (signalNumber != 0) {
    endOutput();
    endBySignal(signalNumber);
  }
}

Key TerminalConsole::pollKey() {
  enableMouseOnce();
  if (keys_.empty()) pumpInput(0);
  if (keys_.empty()) return Key();
  const Key key = keys_.front();
  keys_.pop_front();
  // Whatever watched the mouse has its key: a click made before it must not
  // end the next watch.
  mouse_.keyDelivered();
  return key;
}

void TerminalConsole::waitForInput() {
  enableMouseOnce();
  if (!keys_.empty()) return;
  pumpInput(-1);
}

bool TerminalConsole::waitForDescriptor(int otherFd, int timeoutMs) {
  endOutput();
  return pumpInput(timeoutMs, otherFd);
}

int16_t TerminalConsole::mouseX() {
  watchMouse();
  return mouse_.x();
}

int16_t TerminalConsole::mouseY() {
  watchMouse();
  return mouse_.y();
}

uint16_t TerminalConsole::mouseButtons() {
  watchMouse();
  return mouse_.buttonsSinceLastRead();
}

}  // namespace zudu
