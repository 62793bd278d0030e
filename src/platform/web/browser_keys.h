// What a browser's KeyboardEvent says, turned into what the PC's keyboard
// BIOS would have reported, through the tables the terminal and Windows
// programs use.
#pragma once

#include <stdint.h>

#include "shell/text.h"

namespace zudu {

// The modifier bits the page reads off a KeyboardEvent.
inline constexpr uint8_t shiftHeld = 1;
inline constexpr uint8_t ctrlHeld = 2;
inline constexpr uint8_t altHeld = 4;
// AltGr, which types the second character of a key on many keyboards.
inline constexpr uint8_t altGraphHeld = 8;
// The key is on the numeric keypad (KeyboardEvent.location 3).
inline constexpr uint8_t onKeypad = 16;

class BrowserKeyboard {
 public:
  // The key a keydown makes: `codePoint` is the character of a key that
  // types one (its `key` is one code point), else 0 and `name` is the key's
  // name ("ArrowUp", "F1", "Enter"). The empty key for what the PC reports
  // nothing for (Shift alone, a dead key, Alt held on the keypad); the
  // foreign key for a key press the PC could not have made.
  Key keyDown(uint32_t codePoint, const Text& name, uint8_t modifiers);
  // A keyup: the release of Alt gives the character entered by its code on
  // the keypad meanwhile, as the PC's BIOS does; else the empty key.
  Key keyUp(const Text& name);

 private:
  // The code typed so far on the keypad with Alt held; -1 for none.
  int altCode_ = -1;
};

}  // namespace zudu
