// TerminalConsole's questions to the terminal: its size and where its
// cursor stands.
#include <sys/ioctl.h>

#include "platform/terminal/posix_io.h"
#include "platform/terminal/terminal_console.h"
#include "platform/terminal/terminal_sequences.h"

namespace zudu {

using namespace sequences;

namespace {

// How long the terminal may take to answer CSI 6n.
constexpr Milliseconds cursorQueryTimeout = 1000;

}  // namespace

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

bool TerminalConsole::sizeChanged() {
  const bool changed = sizeChangeUntold_;
  sizeChangeUntold_ = false;
  return changed;
}

void TerminalConsole::adoptSizeChange() {
  resizePending_ = false;
  sizeChangeUntold_ = true;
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

}  // namespace zudu
