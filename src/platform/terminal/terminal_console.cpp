#include "platform/terminal/terminal_console.h"

#include "pc/pc_character_set.h"
#include "pc/pc_clock.h"
#include "platform/terminal/pc_speaker.h"
#include "platform/terminal/posix_io.h"
#include "platform/terminal/terminal_log.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/terminal_sequences.h"

namespace zudu {

using namespace sequences;

TerminalConsole::TerminalConsole(int inputFd, int outputFd)
    : inputFd_(inputFd), outputFd_(outputFd) {
  onVirtualConsole_ = canPlayTheSpeaker(inputFd_);
}

void TerminalConsole::start() {
  readTerminalSize();
  output_ += defaultColours;
  if (!askCursorPosition()) {
    // No answer: the bottom row, where a shell's prompt most often stands.
    teletype_.locate(static_cast<int16_t>(teletype_.rowCount() - 1), 0);
    terminalCursorKnown_ = false;
  }
}

// Output.

bool TerminalConsole::inStep() const {
  return terminalCursorKnown_ && !terminalWrapPending_ && terminalRow_ == teletype_.row() &&
         terminalColumn_ == teletype_.column();
}

void TerminalConsole::terminalCursorAt(int row, int column) {
  terminalRow_ = row;
  terminalColumn_ = column;
  terminalCursorKnown_ = true;
  terminalWrapPending_ = false;
}

void TerminalConsole::moveTerminalCursor(int row, int column) {
  const bool known = terminalCursorKnown_;
  const bool pending = terminalWrapPending_;
  const int fromRow = terminalRow_;
  const int fromColumn = terminalColumn_;
  terminalCursorAt(row, column);
  if (known && column == 0 && (row == fromRow || row == fromRow + 1)) {
    // CR, which also ends a pending wrap, then LF one row down.
    output_ += row == fromRow ? "\r" : "\r\n";
    return;
  }
  if (known && !pending && column == fromColumn && row == fromRow) return;
  if (known && !pending && column == fromColumn && row == fromRow + 1) {
    output_ += '\n';
    return;
  }
  if (known && !pending && column == fromColumn - 1 && row == fromRow) {
    output_ += '\b';
    return;
  }
  // CUP: move the cursor to row ; column, counted from 1.
  output_ += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

void TerminalConsole::bringCursorIntoStep() {
  if (teletype_.cursorOnScreen() && !inStep())
    moveTerminalCursor(teletype_.row(), teletype_.column());
}

void TerminalConsole::putCell(int16_t row, int16_t column, uint8_t character) {
  // The teletype writes at its cursor.
  if (!inStep()) moveTerminalCursor(row, column);
  if (character >= 0x20 && character < 0x7F) {
    output_ += static_cast<char>(character);
  } else {
    char glyph[4];
    output_.append(glyph,
                   static_cast<size_t>(encodeUtf8(codePointForPcCharacter(character), glyph)));
  }
  // In the last column the terminal waits for the next glyph to wrap.
  if (column + 1 < teletype_.columnCount()) {
    ++terminalColumn_;
  } else {
    terminalWrapPending_ = true;
  }
}

void TerminalConsole::scrollUp() {
  const int lastRow = teletype_.rowCount() - 1;
  // LF on the bottom row scrolls the screen up; CR first ends a pending wrap.
  if (terminalCursorKnown_ && terminalRow_ == lastRow) {
    if (terminalWrapPending_) {
      output_ += '\r';
      terminalColumn_ = 0;
      terminalWrapPending_ = false;
    }
  } else {
    moveTerminalCursor(lastRow, teletype_.column());
  }
  output_ += '\n';
}

void TerminalConsole::moveCursor(int16_t, int16_t) {
  bringCursorIntoStep();
}

void TerminalConsole::writeOutput() {
  if (output_.empty()) return;
  const bool written = writeAll(outputFd_, output_.data(), output_.size());
  output_.clear();
  if (!written) loseTerminal();
}

void TerminalConsole::endOutput() {
  stopWatchingMouse();
  flush();
}

void TerminalConsole::stopWatchingMouse() {
  if (!mouseOnlyWhileWatched_ || !mouseTracked_) return;
  output_ += anyMotionTrackingOff;
  mouseTracked_ = false;
}

void TerminalConsole::flush() {
  bringCursorIntoStep();
  writeOutput();
}

void TerminalConsole::printText(const Text& text) {
  printBytes(text.data(), text.length());
}

void TerminalConsole::printBytes(const char* bytes, size_t count) {
  // BEL moves nothing on the PC and sounds; here the terminal's bell sounds.
  for (size_t index = 0; index < count; ++index) {
    if (bytes[index] == '\a') output_ += bell;
  }
  teletype_.print(bytes, count, *this);
  endOutput();
}

void TerminalConsole::printNewLine() {
  printBytes("\r\n", 2);
}

void TerminalConsole::locate(int16_t row, int16_t column) {
  teletype_.locate(row, column);
  endOutput();
}

void TerminalConsole::clearToLineEnd() {
  if (teletype_.cursorOnScreen()) {
    bringCursorIntoStep();
    output_ += eraseToLineEnd;
  }
  endOutput();
}

void TerminalConsole::clearScreen() {
  output_ += eraseScreen;
  teletype_.locate(0, 0);
  terminalCursorAt(0, 0);
  endOutput();
}

void TerminalConsole::setCursorVisible(bool visible) {
  output_ += visible ? showCursor : hideCursor;
  noteCursorHidden(!visible);
  endOutput();
}

void TerminalConsole::endProgram() {
  printNewLine();
  endTerminalSession(0);
}

void TerminalConsole::loseTerminal() {
  recordInLog(LogEvent::endTerminalLost, Text());
  output_.clear();
  endTerminalSession(1);
}

void TerminalConsole::playTone(uint16_t durationMs, uint16_t frequencyHz) {
  if (durationMs == 0) return;
  const Milliseconds length = toneMilliseconds(durationMs);
  const bool sounded =
      onVirtualConsole_ && frequencyHz > 0 && playTheSpeaker(inputFd_, length, frequencyHz);
  // Elsewhere the terminal's bell is the only tone there is.
  if (!sounded) output_ += bell;
  endOutput();
  // Block for the tone's length, reading the keys typed meanwhile so that
  // none is lost and a lone Esc is still told from a sequence in time.
  const Milliseconds end = monotonicMilliseconds() + length;
  toneSounding_ = true;
  for (Milliseconds now = monotonicMilliseconds(); now < end; now = monotonicMilliseconds()) {
    pumpInput(static_cast<int>(end - now));
  }
  toneSounding_ = false;
}

}  // namespace zudu
