// The PC text console as the shell sees it: an 80 by 25 screen written like
// the BIOS teletype, the keyboard, the mouse and the speaker. Each platform
// implements these verbs; none of them reports an error.
#pragma once

#include <stdint.h>

#include "shell/text.h"

namespace zudu {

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
  // Writes at the cursor in attribute 07h, one column a character. After
  // column 79 the cursor goes to column 0 of the next row; BS moves one column
  // left and erases nothing; CR goes to column 0; LF one row down. Moving down
  // from row 24 scrolls the screen up one row. At a cursor outside the screen
  // nothing visible changes.
  virtual void printText(const Text& text) = 0;
  // CR, then LF.
  virtual void printNewLine() = 0;
  // Moves the cursor with no range test; (25, 85) parks it off the screen.
  virtual void locate(int16_t row, int16_t column) = 0;
  virtual int16_t cursorRow() = 0;
  virtual int16_t cursorColumn() = 0;
  // Blanks from the cursor's cell through column 79; the cursor stays.
  virtual void clearToLineEnd() = 0;
  // Blanks the whole screen; the cursor goes to row 0, column 0.
  virtual void clearScreen() = 0;
  // false hides the cursor; true restores the shape found at start-up.
  virtual void setCursorVisible(bool visible) = 0;

  // Never waits and never echoes: the empty key when none waits. The key
  // leaves the buffer.
  virtual Key pollKey() = 0;
  // Idles until input may have arrived (a key, a mouse move or click), so the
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
