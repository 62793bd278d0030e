// The key text for a key press the PC's keyboard could not have made.
#pragma once

#include <stdint.h>

#include "shell/text.h"

namespace zudu {

// A character that code page 437 has no place for (ø, €, an emoji), or a
// byte that is no character at all, is still a key someone pressed: it wakes
// the blanked screen and sounds the full line's tone. It comes as an
// extended key with a scan code that no PC key has, which the line editor
// drops like every other code it cannot store, so it never lands on the
// screen.
inline constexpr uint8_t foreignKeyScanCode = 0xFF;

inline Key foreignKey() {
  return Key::extended(foreignKeyScanCode);
}

}  // namespace zudu
