#include "platform/terminal/terminal_console.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

// The Linux console's PC speaker (KDMKTONE); elsewhere the tone is BEL.
#if ZUDU_HAVE_KDMKTONE
#include <linux/kd.h>
#endif

#include "pc/pc_character_set.h"
#include "platform/terminal/terminal_session.h"

namespace zudu {

namespace {

// The escape sequences this console speaks.
// SGR 0: the terminal's default colours, the PC's attribute 07h.
constexpr char defaultColours[] = "\x1b[m";
// CSI 6n: ask the terminal where the cursor is (answer: CSI row ; column R).
constexpr char askCursor[] = "\x1b[6n";
// CSI c: ask for the device attributes. Nearly every terminal answers, and
// answers in order, so this answer arriving without one to CSI 6n before it
// means CSI 6n will not be answered.
constexpr char askAttributes[] = "\x1b[c";
// EL 0: erase from the cursor to the end of the line.
constexpr char eraseToLineEnd[] = "\x1b[K";
// CUP to the top left, then ED 2: erase the whole screen.
constexpr char eraseScreen[] = "\x1b[H\x1b[2J";
// DECTCEM: hide and show the cursor.
constexpr char hideCursor[] = "\x1b[?25l";
constexpr char showCursor[] = "\x1b[?25h";
// Any-motion mouse tracking (1003) and SGR reports (1006).
constexpr char anyMotionTrackingOn[] = "\x1b[?1003h";
constexpr char anyMotionTrackingOff[] = "\x1b[?1003l";
constexpr char sgrMouseReports[] = "\x1b[?1006h";
constexpr char bell[] = "\a";

// How long the terminal may take to answer CSI 6n.
constexpr Milliseconds cursorQueryTimeout = 1000;
// Keys kept unread at most, as in the PC's keyboard buffer. While the shell
// reads keys, input is taken from the terminal only as fast as this buffer
// has room, so a paste arrives whole; while a tone sounds, the terminal is
// drained and the keys past these are lost, as on the PC. Without that limit
// a flood typed at a full line would beep for minutes, one tone per key.
constexpr size_t keyBufferLimit = 15;
// One tick of the PC's clock, in microseconds: 65536 / 1193180 Hz.
constexpr int64_t clockTickMicroseconds = 54925;
// Keeps a cursor that runs on and on off the screen within 16 bits.
constexpr int farthestPosition = 30000;

#if ZUDU_HAVE_KDMKTONE
// KDGKBTYPE answers only on a real virtual console, where the PC speaker
// can be played.
bool canPlayTheSpeaker(int fd) {
  int keyboardType = 0;
  return ioctl(fd, KDGKBTYPE, &keyboardType) == 0;
}

// KDMKTONE: the PC speaker for `length` ms (high word) at the timer divisor
// of the pitch (low word); it returns at once. The PC's timer runs at
// 1193180 Hz; a tone's divisor is that over the pitch.
bool playTheSpeaker(int fd, Milliseconds length, uint16_t frequencyHz) {
  constexpr uint32_t timerFrequency = 1193180;
  uint32_t divisor = timerFrequency / frequencyHz;
  if (divisor > 0xFFFF) divisor = 0xFFFF;
  const unsigned long tone = (static_cast<unsigned long>(length) << 16) | divisor;
  return ioctl(fd, KDMKTONE, tone) == 0;
}
#else
// No console speaker to play: the tone is the terminal's bell.
bool canPlayTheSpeaker(int) {
  return false;
}
bool playTheSpeaker(int, Milliseconds, uint16_t) {
  return false;
}
#endif

int16_t asWord(int value) {
  if (value > farthestPosition) return farthestPosition;
  if (value < -farthestPosition) return -farthestPosition;
  return static_cast<int16_t>(value);
}

}  // namespace

bool holdsEscWhileReportingTheMouse(const char* sty, const char* term, const char* tmux) {
  if (sty != nullptr && sty[0] != '\0') return true;
  const bool screenTerm = term != nullptr && strncmp(term, "screen", 6) == 0;
  return screenTerm && (tmux == nullptr || tmux[0] == '\0');
}

TerminalConsole::TerminalConsole(int inputFd, int outputFd)
    : inputFd_(inputFd), outputFd_(outputFd) {
  onVirtualConsole_ = canPlayTheSpeaker(inputFd_);
}

void TerminalConsole::start() {
  readTerminalSize();
  output_ += defaultColours;
  if (!askCursorPosition()) {
    // A terminal that never answers: assume the cursor stands at the start
    // of the bottom row, where a shell's prompt most often is. The first
    // output moves the terminal's cursor there, so the two agree from then
    // on and the start row erased is at worst a wrong one, never garbage.
    row_ = rows_ - 1;
    column_ = 0;
    terminalCursorKnown_ = false;
  }
}

// Output.

bool TerminalConsole::isOnScreen(int row, int column) const {
  return row >= 0 && row < rows_ && column >= 0 && column < columns_;
}

bool TerminalConsole::inStep() const {
  return terminalCursorKnown_ && terminalRow_ == row_ && terminalColumn_ == column_;
}

void TerminalConsole::moveTerminalCursor(int row, int column) {
  // CUP: move the cursor to row ; column, counted from 1.
  output_ += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  terminalRow_ = row;
  terminalColumn_ = column;
  terminalCursorKnown_ = true;
}

void TerminalConsole::bringCursorIntoStep() {
  if (isOnScreen(row_, column_) && !inStep()) moveTerminalCursor(row_, column_);
}

void TerminalConsole::put(uint8_t character) {
  const bool wasInStep = inStep();
  switch (character) {
    case '\r':
      column_ = 0;
      if (wasInStep) {
        output_ += '\r';
        terminalColumn_ = 0;
      }
      return;
    case '\n':
      if (isOnScreen(row_, column_) && row_ == rows_ - 1) {
        // LF on the bottom row scrolls the screen up; the cursor stays.
        bringCursorIntoStep();
        output_ += '\n';
      } else if (row_ < farthestPosition) {
        ++row_;
        if (wasInStep) {
          output_ += '\n';
          ++terminalRow_;
        }
      }
      return;
    case '\b':
      // BS stops at column 0 and erases nothing, on the PC and the terminal.
      if (column_ > 0) {
        --column_;
        if (wasInStep) {
          output_ += '\b';
          --terminalColumn_;
        }
      }
      return;
    case '\a':
      output_ += bell;
      return;
    default:
      break;
  }

  if (!isOnScreen(row_, column_)) {
    // Nothing visible changes; the cursor moves on as the BIOS would move it.
    if (++column_ >= columns_ && column_ > 0) {
      column_ = 0;
      if (row_ < farthestPosition) ++row_;
    }
    return;
  }
  bringCursorIntoStep();
  if (character >= 0x20 && character < 0x7F) {
    output_ += static_cast<char>(character);
  } else {
    char glyph[4];
    output_.append(glyph,
                   static_cast<size_t>(encodeUtf8(codePointForPcCharacter(character), glyph)));
  }
  ++column_;
  ++terminalColumn_;
  if (column_ == columns_) {
    // The PC moves on to the next row at once, where a terminal would wait
    // for the next character: CR LF does it, and scrolls on the bottom row.
    output_ += "\r\n";
    column_ = 0;
    terminalColumn_ = 0;
    if (row_ < rows_ - 1) {
      ++row_;
      ++terminalRow_;
    }
  }
}

void TerminalConsole::writeOutput() {
  if (output_.empty()) return;
  const bool written = writeAll(outputFd_, output_.data(), output_.size());
  output_.clear();
  if (!written) loseTerminal();
}

void TerminalConsole::flush() {
  if (mouseOnlyWhileWatched_ && mouseTracked_) {
    // Output: the mouse is no longer watched, and Esc must come at once.
    output_ += anyMotionTrackingOff;
    mouseTracked_ = false;
  }
  bringCursorIntoStep();
  writeOutput();
}

void TerminalConsole::printText(const Text& text) {
  printBytes(text.data(), text.length());
}

void TerminalConsole::printBytes(const char* bytes, size_t count) {
  for (size_t index = 0; index < count; ++index) put(static_cast<uint8_t>(bytes[index]));
  flush();
}

void TerminalConsole::printNewLine() {
  put('\r');
  put('\n');
  flush();
}

void TerminalConsole::locate(int16_t row, int16_t column) {
  row_ = row;
  column_ = column;
  flush();
}

int16_t TerminalConsole::cursorRow() {
  return asWord(row_);
}
int16_t TerminalConsole::cursorColumn() {
  return asWord(column_);
}

void TerminalConsole::clearToLineEnd() {
  if (isOnScreen(row_, column_)) {
    bringCursorIntoStep();
    output_ += eraseToLineEnd;
  }
  flush();
}

void TerminalConsole::clearScreen() {
  output_ += eraseScreen;
  row_ = 0;
  column_ = 0;
  terminalRow_ = 0;
  terminalColumn_ = 0;
  terminalCursorKnown_ = true;
  flush();
}

void TerminalConsole::setCursorVisible(bool visible) {
  output_ += visible ? showCursor : hideCursor;
  noteCursorHidden(!visible);
  flush();
}

// Size and cursor queries.

void TerminalConsole::readTerminalSize() {
  winsize size = {};
  // TIOCGWINSZ: a size of 0 means the terminal does not know its own; the
  // PC's 80 by 25 is the best guess then.
  const bool known = ioctl(outputFd_, TIOCGWINSZ, &size) == 0;
  rows_ = known && size.ws_row > 0 ? size.ws_row : screenRows;
  columns_ = known && size.ws_col > 0 ? size.ws_col : screenColumns;
  mouse_.resize(rows_, columns_);
}

bool TerminalConsole::askCursorPosition() {
  output_ += askCursor;
  output_ += askAttributes;
  writeOutput();
  askingCursor_ = true;
  cursorReportArrived_ = false;
  attributesArrived_ = false;
  decoder_.setCursorQueryPending(true);
  const Milliseconds deadline = monotonicMilliseconds() + cursorQueryTimeout;
  for (Milliseconds now = monotonicMilliseconds();
       !cursorReportArrived_ && !attributesArrived_ && now < deadline;
       now = monotonicMilliseconds()) {
    pumpInput(static_cast<int>(deadline - now));
  }
  // A late answer is still taken for what it is (and not as a key) while
  // the decoder waits for it, but no longer believed.
  askingCursor_ = false;
  if (!cursorReportArrived_) return false;
  row_ = reportedRow_ < rows_ ? reportedRow_ : rows_ - 1;
  column_ = reportedColumn_ < columns_ ? reportedColumn_ : columns_ - 1;
  terminalRow_ = row_;
  terminalColumn_ = column_;
  terminalCursorKnown_ = true;
  return true;
}

void TerminalConsole::adoptSizeChange() {
  resizePending_ = false;
  // A terminal that reflows its lines moves the cursor; only the terminal
  // can say where to. A cursor parked off the screen stays parked.
  const bool followTerminal = inStep();
  readTerminalSize();
  if (followTerminal && askCursorPosition()) return;
  terminalCursorKnown_ = false;
  if (followTerminal) {
    if (row_ >= rows_) row_ = rows_ - 1;
    if (column_ >= columns_) column_ = columns_ - 1;
  }
}

// Input.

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
}

void TerminalConsole::watchMouse() {
  enableMouseOnce();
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
  pollfd descriptors[3] = {
      {inputFd_, POLLIN, 0}, {signalWakeDescriptor(), POLLIN, 0}, {otherFd, POLLIN, 0}};
  const nfds_t count = otherFd >= 0 ? 3 : 2;
  const int ready = poll(descriptors, count, timeoutMs);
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
  handleSignals();
  if (!terminalReady && decoder_.isWaiting()) {
    // No byte waits: a sequence that is still unfinished at its deadline
    // is settled now.
    TerminalEvent event;
    if (decoder_.expire(monotonicMilliseconds(), event)) take(event);
  }
  if (resizePending_ && !askingCursor_) adoptSizeChange();
  return otherFd >= 0 && ready > 0 && descriptors[2].revents != 0;
}

void TerminalConsole::decode(const uint8_t* bytes, size_t count, Milliseconds now) {
  for (size_t index = 0; index < count; ++index) {
    TerminalEvent event;
    if (decoder_.push(bytes[index], now, event)) take(event);
    if (decoder_.takeQueued(event)) take(event);
  }
}

void TerminalConsole::take(const TerminalEvent& event) {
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

void TerminalConsole::handleSignals() {
  if (takeResize()) resizePending_ = true;
  const int signalNumber = takeEndingSignal();
  if (signalNumber == SIGINT) {
    // The break handler of DOS: a line end, "Break", a line end, exit 0.
    output_.clear();
    printNewLine();
    printText("Break");
    printNewLine();
    endProgram();
  }
  if (signalNumber != 0) {
    flush();
    endBySignal(signalNumber);
  }
}

void TerminalConsole::endProgram() {
  printNewLine();
  endTerminalSession(0);
}

void TerminalConsole::loseTerminal() {
  output_.clear();
  endTerminalSession(1);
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
  flush();
  return pumpInput(timeoutMs, otherFd);
}

void TerminalConsole::playTone(uint16_t durationMs, uint16_t frequencyHz) {
  if (durationMs == 0) return;
  const int64_t ticks = durationMs / 55 + 1;
  const Milliseconds length = ticks * clockTickMicroseconds / 1000;
  const bool sounded =
      onVirtualConsole_ && frequencyHz > 0 && playTheSpeaker(inputFd_, length, frequencyHz);
  // Elsewhere the terminal's bell is the only tone there is.
  if (!sounded) output_ += bell;
  flush();
  // Block for the tone's length, reading the keys typed meanwhile so that
  // none is lost and a lone Esc is still told from a sequence in time.
  const Milliseconds end = monotonicMilliseconds() + length;
  toneSounding_ = true;
  for (Milliseconds now = monotonicMilliseconds(); now < end; now = monotonicMilliseconds()) {
    pumpInput(static_cast<int>(end - now));
  }
  toneSounding_ = false;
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
  return mouse_.takeButtons();
}

}  // namespace zudu
