// The single-line editor of the prompt: printable characters, Backspace,
// Enter and Esc; a tone when the line is full; the prompt and the line
// redrawn when the screen changes size.
#include "shell/decoy.h"

namespace zudu {
namespace {

constexpr uint16_t fullLineToneMs = 60;
constexpr uint16_t fullLineToneHz = 875;

// Polls until a key comes, idling between polls; the empty key when the
// screen has changed size first.
Key waitForKeyOrResize(Console& console) {
  for (;;) {
    if (console.sizeChanged()) return Key();
    const Key key = console.pollKey();
    if (!key.isEmpty()) return key;
    console.waitForInput();
  }
}

// The caller's limit, lowered to what fits behind startColumn: the last
// character lands two columns short of the right edge at most (column 77 of
// 80), so the cursor never reaches the last column and the line never wraps.
int roomBehind(Console& console, int startColumn, int maxLength) {
  const int lastColumnForText = console.columnCount() - 3;
  if (maxLength + startColumn > lastColumnForText) return lastColumnForText + 1 - startColumn;
  return maxLength;
}

class LineEditor {
 public:
  LineEditor(Console& console, const LineOptions& options) : console_(console), options_(options) {}

  // Prints the lead text at the cursor and places the line behind it, or at
  // the start of the next row (where a DOS line would go on) when the row
  // leaves less than leastRoom.
  void place() {
    const int leadColumn = console_.cursorColumn();
    console_.printText(options_.leadText);
    columns_ = console_.columnCount();
    // The teletype wraps after the last column; at the last row it scrolls
    // instead of moving down, which the cursor's row then hides.
    rowsAbove_ = (leadColumn + options_.leadText.length()) / columns_;
    startColumn_ = console_.cursorColumn();
    maxLength_ = roomBehind(console_, startColumn_, options_.maxLength);
    if (options_.leastRoom > 0 && maxLength_ < options_.leastRoom) {
      console_.printNewLine();
      ++rowsAbove_;
      startColumn_ = 0;
      maxLength_ = roomBehind(console_, 0, options_.maxLength);
    }
    firstRow_ = console_.cursorRow() - rowsAbove_;
    if (firstRow_ < 0) firstRow_ = 0;
  }

  // After a change of the screen's size: the prompt and the line drawn
  // afresh from the prompt's row, the characters past the new room dropped
  // with one tone.
  void redraw() {
    const int columns = console_.columnCount();
    // Every row drawn here ends in CR LF: a terminal that reflows splits each
    // row wider than the new width and carries the cursor to the last part
    // of its row; one that cuts rows keeps the cursor in the last column.
    int row = console_.cursorRow() - rowsAbove_ * (1 + (columns_ - 1) / columns) -
              (startColumn_ + buffer_.length() - console_.cursorColumn()) / columns;
    clearRows(console_, static_cast<int16_t>(row > 0 ? row : 0),
              static_cast<int16_t>(console_.rowCount() - 1));
    place();
    bool dropped = false;
    while (!buffer_.isEmpty() && static_cast<int>(buffer_.length()) > maxLength_) {
      buffer_.removeLast();
      dropped = true;
    }
    if (dropped) console_.playTone(fullLineToneMs, fullLineToneHz);
    console_.printText(buffer_);
  }

  Text edit();
  int16_t firstRow() const { return static_cast<int16_t>(firstRow_); }

 private:
  Console& console_;
  const LineOptions& options_;
  // The width the lead text and the line were drawn at.
  int columns_ = 0;
  // The row the lead text begins on, and how many rows below it the line is.
  int firstRow_ = 0;
  int rowsAbove_ = 0;
  int startColumn_ = 0;
  // The most characters the line may hold; negative when none fit.
  int maxLength_ = 0;
  Text buffer_;
};

Text LineEditor::edit() {
  Key lastKey;
  auto isBackspace = [&] { return lastKey.is(backspaceCode); };
  auto isEnter = [&] { return lastKey.is(enterCode); };
  auto isEsc = [&] { return lastKey.is(escCode); };
  auto isFull = [&] { return static_cast<int>(buffer_.length()) == maxLength_; };

  for (;;) {
    if (options_.acceptWhenFull && (isFull() || maxLength_ < 0)) break;
    lastKey = waitForKeyOrResize(console_);
    if (lastKey.isEmpty()) {
      redraw();
      continue;
    }
    // No room at all: every key is dropped until Enter.
    if (maxLength_ < 0) {
      if (isEnter()) break;
      continue;
    }
    // On a full line every other key sounds the tone, even one the filter
    // below would drop.
    if (isFull() && !isBackspace() && !isEnter() && !isEsc()) {
      console_.playTone(fullLineToneMs, fullLineToneHz);
      continue;
    }
    const uint8_t code = lastKey.code();
    const bool printable = code >= 32 && code <= 126;
    if (!printable && code != backspaceCode && code != enterCode && code != escCode) continue;
    if (isEsc()) break;
    if (!isBackspace() && !isEnter()) buffer_.append(code);
    console_.printText(Text::of(code));
    if (isEnter()) break;

    if (isBackspace()) {
      // On an empty line the echoed BS stepped onto the prompt; step back.
      if (console_.cursorColumn() <= startColumn_) {
        console_.locate(console_.cursorRow(), static_cast<int16_t>(startColumn_));
      }
      if (!buffer_.isEmpty()) {
        console_.printText(" \b");
        buffer_.removeLast();
      }
    }
  }

  if (isEsc()) {
    console_.locate(console_.cursorRow(), static_cast<int16_t>(startColumn_));
    for (uint16_t i = 0; i < buffer_.length(); ++i) console_.printText(" ");
    buffer_ = Text::of(escCode);
  }
  console_.locate(console_.cursorRow(), static_cast<int16_t>(startColumn_ + buffer_.length()));
  return buffer_;
}

}  // namespace

EditedLine readCommandLine(Console& console, const LineOptions& options) {
  // Keys typed while the last answer was printed never reach the new line;
  // nor does a change of size from before the lead text is printed.
  while (!console.pollKey().isEmpty()) {
  }
  console.sizeChanged();

  if (options.placed) console.locate(options.row, options.column);
  LineEditor editor(console, options);
  editor.place();
  const Text line = editor.edit();
  return EditedLine{line, editor.firstRow()};
}

Text trimTrailingSpaces(const Text& line) {
  Text trimmed = line;
  while (!trimmed.isEmpty() && trimmed.last() == ' ') trimmed.removeLast();
  return trimmed;
}

}  // namespace zudu
