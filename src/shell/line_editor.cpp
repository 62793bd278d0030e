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

}  // namespace

Text readCommandLine(Console& console, int16_t column, int16_t row, const Text& leadText,
                     const Text& /*defaultText: editing always starts from an empty line*/,
                     int16_t maxLength, int16_t acceptWhenFull) {
  // Keys typed while the last answer was printed never reach the new line.
  while (!console.pollKey().isEmpty()) {
  }

  if (column != 0 || row != 0) console.locate(row, column);
  console.printText(leadText);

  Text editBuffer;
  Key lastKey;
  const int16_t startColumn = console.cursorColumn();

  // The last character lands two columns short of the right edge at most
  // (column 77 of 80), so the cursor never reaches the last column and the
  // line never wraps: Backspace always finds its character on this row. A
  // start in the last two columns leaves a negative room. The room is fixed
  // here for the whole line, whatever the screen does meanwhile.
  const int16_t lastColumnForText = static_cast<int16_t>(console.columnCount() - 3);
  if (maxLength + startColumn > lastColumnForText) {
    maxLength = static_cast<int16_t>(lastColumnForText + 1 - startColumn);
  }

  auto isBackspace = [&] { return lastKey.is(backspaceCode); };
  auto isEnter = [&] { return lastKey.is(enterCode); };
  auto isEsc = [&] { return lastKey.is(escCode); };
  auto isFull = [&] { return static_cast<int>(editBuffer.length()) == maxLength; };

  bool finished = false;  // Esc, or a full line with acceptWhenFull
  while (!isEnter() && !isEsc() && static_cast<int>(editBuffer.length()) <= maxLength) {
    if (isFull() && acceptWhenFull == 1) {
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
  if (!finished && acceptWhenFull == 0 && !isEnter()) {
    while (!waitForKey(console).is(enterCode)) {
    }
  }

  if (isEsc()) {
    console.locate(console.cursorRow(), startColumn);
    for (uint16_t i = 0; i < editBuffer.length(); ++i) console.printText(" ");
    editBuffer = Text::of(escCode);
  }
  console.locate(console.cursorRow(), static_cast<int16_t>(startColumn + editBuffer.length()));
  return editBuffer;
}

Text trimTrailingSpaces(const Text& line) {
  Text trimmed = line;
  while (!trimmed.isEmpty() && trimmed.last() == ' ') trimmed.removeLast();
  return trimmed;
}

}  // namespace zudu
