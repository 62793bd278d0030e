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
  const int rows = known && size.ws_row > 0 ? size.ws_row : screenRows;
  const int columns = known && size.ws_col > 0 ? size.ws_col : screenColumns;
  teletype_.resize(static_cast<int16_t>(rows), static_cast<int16_t>(columns));
  mouse_.resize(rows, columns);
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
  const int rows = teletype_.rowCount();
  const int columns = teletype_.columnCount();
  const int row = reportedRow_ < rows ? reportedRow_ : rows - 1;
  const int column = reportedColumn_ < columns ? reportedColumn_ : columns - 1;
  terminalCursorAt(row, column);
  teletype_.locate(static_cast<int16_t>(row), static_cast<int16_t>(column));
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
    const int16_t lastRow = static_cast<int16_t>(teletype_.rowCount() - 1);
    const int16_t lastColumn = static_cast<int16_t>(teletype_.columnCount() - 1);
    teletype_.locate(teletype_.row() < lastRow ? teletype_.row() : lastRow,
                     teletype_.column() < lastColumn ? teletype_.column() : lastColumn);
  }
}

}  // namespace zudu
