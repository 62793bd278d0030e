// The PC text console as the shell sees it: a text screen of any size (80 by
// 25 on most PCs) written like the BIOS teletype, the keyboard, the mouse and
// the speaker. Each platform implements these verbs; none of them reports an
// error.
#pragma once

#include <stdint.h>

#include "shell/text.h"

namespace zudu {

// The PC's ordinary text mode, and the size a console reports when it cannot
// tell its own.
inline constexpr int16_t screenRows = 25;
inline constexpr int16_t screenColumns = 80;

// The mouse grid: 1024 by 768 units over the whole screen, 0,0 at the top left.
inline constexpr int16_t mouseGridWidth = 1024;
inline constexpr int16_t mouseGridHeight = 768;

// Mouse button bits.
inline constexpr uint16_t leftButton = 1;
inline constexpr uint16_t rightButton = 2;
inline constexpr uint16_t middleButton = 4;

class Console {
 public:
  // The screen's size as it is now, in rows and columns; each at least 1. A
  // terminal may change size between two calls; a PC's does not while the
  // program runs. Every verb below works on this screen: "the last column" is
  // columnCount() - 1 and "the last row" rowCount() - 1.
  virtual int16_t rowCount() = 0;
  virtual int16_t columnCount() = 0;
  // True once after the screen's size has changed, then false until it
  // changes again (a PC's never does: always false there). By then rowCount
  // and columnCount give the new size, and the cursor stands where the
  // screen now has it: a terminal that reflows its lines to the new width
  // carries the cursor along with the text it stood behind. waitForInput
  // returns once the change is known, so a line being typed is redrawn at
  // once.
  virtual bool sizeChanged() = 0;

  // Writes at the cursor in attribute 07h, one column a character. After the
  // last column the cursor goes to column 0 of the next row; BS moves one
  // column left and erases nothing; CR goes to column 0; LF one row down.
  // Moving down from the last row scrolls the screen up one row. At a cursor
  // outside the screen nothing changes, and the cursor stays put until the
  // next locate.
  virtual void printText(const Text& text) = 0;
  // CR, then LF.
  virtual void printNewLine() = 0;
  // Moves the cursor with no range test; a row below the last parks it off
  // the screen.
  virtual void locate(int16_t row, int16_t column) = 0;
  virtual int16_t cursorRow() = 0;
  virtual int16_t cursorColumn() = 0;
  // Blanks from the cursor's cell through the last column; the cursor stays.
  virtual void clearToLineEnd() = 0;
  // Blanks the whole screen; the cursor goes to row 0, column 0.
  virtual void clearScreen() = 0;
  // false hides the cursor; true restores the shape found at start-up.
  virtual void setCursorVisible(bool visible) = 0;

  // Never waits and never echoes: the empty key when none waits. The key
  // leaves the buffer.
  virtual Key pollKey() = 0;
  // Idles until input may have arrived (a key, a mouse move or click, a
  // change of the screen's size), so the
  // shell's poll loops cost nothing while nobody touches the machine. It may
  // return early; the caller polls again either way.
  virtual void waitForInput() = 0;

  // Sounds the speaker for durationMs / 55 + 1 clock ticks (none when the
  // duration is 0) and returns when it has ended; keys typed meanwhile stay
  // in the buffer, in order.
  virtual void playTone(uint16_t durationMs, uint16_t frequencyHz) = 0;

  // Position on the mouse grid; all three are 0 without a mouse driver.
  virtual int16_t mouseX() = 0;
  virtual int16_t mouseY() = 0;
  // Bit mask of the buttons held down.
  virtual uint16_t mouseButtons() = 0;

 protected:
  // Never deleted through this interface (the DOS image has no heap).
  ~Console() = default;
};

}  // namespace zudu
