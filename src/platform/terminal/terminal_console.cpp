#include "platform/terminal/terminal_console.h"

#include "pc/pc_character_set.h"
#include "platform/terminal/pc_speaker.h"
#include "platform/terminal/posix_io.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/terminal_sequences.h"

namespace zudu {

using namespace sequences;

namespace {

// One tick of the PC's clock, in microseconds: 65536 / 1193180 Hz.
constexpr int64_t clockTickMicroseconds = 54925;
// Keeps a cursor that runs on and on off the screen within 16 bits.
constexpr int farthestPosition = 30000;

int16_t asWord(int value) {
  if (value > farthestPosition) return farthestPosition;
  if (value < -farthestPosition) return -farthestPosition;
  return static_cast<int16_t>(value);
}

}  // namespace

TerminalConsole::TerminalConsole(int inputFd, int outputFd)
    : inputFd_(inputFd), outputFd_(outputFd) {
  onVirtualConsole_ = canPlayTheSpeaker(inputFd_);
}

void TerminalConsole::start() {
  readTerminalSize();
  output_ += defaultColours;
  if (!askCursorPosition()) {
    // No answer: the bottom row, where a shell's prompt most often stands.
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
  for (size_t index = 0; index < count; ++index) put(static_cast<uint8_t>(bytes[index]));
  endOutput();
}

void TerminalConsole::printNewLine() {
  put('\r');
  put('\n');
  endOutput();
}

void TerminalConsole::locate(int16_t row, int16_t column) {
  row_ = row;
  column_ = column;
  endOutput();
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
  endOutput();
}

void TerminalConsole::clearScreen() {
  output_ += eraseScreen;
  row_ = 0;
  column_ = 0;
  terminalRow_ = 0;
  terminalColumn_ = 0;
  terminalCursorKnown_ = true;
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
  output_.clear();
  endTerminalSession(1);
}

void TerminalConsole::playTone(uint16_t durationMs, uint16_t frequencyHz) {
  if (durationMs == 0) return;
  const int64_t ticks = durationMs / 55 + 1;
  const Milliseconds length = ticks * clockTickMicroseconds / 1000;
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
