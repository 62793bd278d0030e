// What the Windows console reports through ReadConsoleInput, turned into
// what a PC's keyboard BIOS and mouse driver would have said: key texts for
// key events, cells and buttons for mouse events.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "shell/text.h"

namespace zudu {

// The key text of one key event: a character for an ordinary key (in the
// PC's character set), code 0 and the BIOS scan code for an extended key or
// an Alt combination, the foreign key for a key press the PC could not have
// made (a character code page 437 lacks), and the empty key for what a PC
// reports nothing for (key releases, Shift, Ctrl and Alt alone).
Key keyForKeyEvent(const KEY_EVENT_RECORD& event);

// A mouse event as the cell under the pointer, counted from 0 at the top left
// of the visible window (a pointer beyond the window counts as on its edge),
// and the buttons held, as a mask of leftButton, rightButton and
// middleButton.
struct MouseReport {
  int16_t row = 0;
  int16_t column = 0;
  uint16_t buttons = 0;
};

// False for events that say nothing of the pointer or the buttons (the
// wheel).
bool mouseReportFor(const MOUSE_EVENT_RECORD& event, const SMALL_RECT& window, MouseReport& report);

}  // namespace zudu
