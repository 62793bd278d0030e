// The single-line editor of the prompt: printable characters, Backspace,
// Enter and Esc; a tone when the line is full.
#include "shell/decoy.h"

namespace zudu {
namespace {

constexpr uint16_t fullLineToneMs = 60;
constexpr uint16_t fullLineToneHz = 875;

// Polls until a key comes, idling between polls.
Key waitForKey(Console& console) {
  Key key = console.pollKey();
  while (key.isEmpty()) {
    console.waitForInput();
    key = console.pollKey();
  }
  return key;
}

// Where the typed text goes, once the lead text stands on the screen.
struct Placement {
  // The row the lead text begins on, after any scroll its printing caused.
  int16_t firstRow;
  // The column the typed text begins at, on the cursor's row.
  int16_t startColumn;
  // The most characters the line may hold; negative when none fit.
  int16_t maxLength;
};

// The caller's limit, lowered to what fits behind startColumn: the last
// character lands two columns short of the right edge at most (column 77 of
// 80), so the cursor never reaches the last column and the line never wraps.
int16_t roomBehind(Console& console, int16_t startColumn, int16_t maxLength) {
  const int16_t lastColumnForText = static_cast<int16_t>(console.columnCount() - 3);
  if (maxLength + startColumn > lastColumnForText) {
    return static_cast<int16_t>(lastColumnForText + 1 - startColumn);
  }
  return maxLength;
}

// Prints the lead text at the cursor and places the line behind it, or at
// the start of the next row (where a DOS line would go on) when the row
// leaves less than leastRoom.
Placement placeLine(Console& console, const LineOptions& options) {
  const int16_t leadColumn = console.cursorColumn();
  console.printText(options.leadText);
  // The teletype wraps after the last column; at the last row it scrolls
  // instead of moving down, which the cursor's row then hides.
  int16_t rowsBelowLead =
      static_cast<int16_t>((leadColumn + options.leadText.length()) / console.columnCount());
  int16_t startColumn = console.cursorColumn();
  int16_t maxLength = roomBehind(console, startColumn, options.maxLength);
  if (options.leastRoom > 0 && maxLength < options.leastRoom) {
    console.printNewLine();
    ++rowsBelowLead;
    startColumn = console.cursorColumn();
    maxLength = roomBehind(console, startColumn, options.maxLength);
  }
  const int16_t firstRow = static_cast<int16_t>(console.cursorRow() - rowsBelowLead);
  return Placement{firstRow > 0 ? firstRow : static_cast<int16_t>(0), startColumn, maxLength};
}

}  // namespace

EditedLine readCommandLine(Console& console, const LineOptions& options) {
  // Keys typed while the last answer was printed never reach the new line.
  while (!console.pollKey().isEmpty()) {
  }

  if (options.placed) console.locate(options.row, options.column);
  const Placement placement = placeLine(console, options);
  const int16_t startColumn = placement.startColumn;
  // Fixed here for the whole line, whatever the screen does meanwhile.
  const int16_t maxLength = placement.maxLength;

  Text editBuffer;
  Key lastKey;
  auto isBackspace = [&] { return lastKey.is(backspaceCode); };
  auto isEnter = [&] { return lastKey.is(enterCode); };
  auto isEsc = [&] { return lastKey.is(escCode); };
  auto isFull = [&] { return static_cast<int>(editBuffer.length()) == maxLength; };

  bool finished = false;  // Esc, or a full line with acceptWhenFull
  while (!isEnter() && !isEsc() && static_cast<int>(editBuffer.length()) <= maxLength) {
    if (isFull() && options.acceptWhenFull) {
      finished = true;
      break;
    }
    lastKey = waitForKey(console);

    // On a full line every other key sounds the tone, even one the filter
    // below would drop.
    if (isFull() && !isBackspace() && !isEnter() && !isEsc()) {
      console.playTone(fullLineToneMs, fullLineToneHz);
      continue;
    }
    const uint8_t code = lastKey.code();
    const bool printable = code >= 32 && code <= 126;
    if (!printable && code != backspaceCode && code != enterCode && code != escCode) continue;

    if (!isBackspace() && !isEnter() && !isEsc()) editBuffer.append(code);
    if (isEsc()) {
      finished = true;
      break;
    }
    console.printText(Text::of(code));

    if (isBackspace()) {
      // On an empty line the echoed BS stepped onto the prompt; step back.
      if (console.cursorColumn() <= startColumn) console.locate(console.cursorRow(), startColumn);
      if (!editBuffer.isEmpty()) {
        console.printText(" \b");
        editBuffer.removeLast();
      }
    }
  }

  // Only a negative room ends the loop without Enter: wait for Enter, taking
  // nothing.
  if (!finished && !options.acceptWhenFull && !isEnter()) {
    while (!waitForKey(console).is(enterCode)) {
    }
  }

  if (isEsc()) {
    console.locate(console.cursorRow(), startColumn);
    for (uint16_t i = 0; i < editBuffer.length(); ++i) console.printText(" ");
    editBuffer = Text::of(escCode);
  }
  console.locate(console.cursorRow(), static_cast<int16_t>(startColumn + editBuffer.length()));
  return EditedLine{editBuffer, placement.firstRow};
}

Text trimTrailingSpaces(const Text& line) {
  Text trimmed = line;
  while (!trimmed.isEmpty() && trimmed.last() == ' ') trimmed.removeLast();
  return trimmed;
}

}  // namespace zudu
