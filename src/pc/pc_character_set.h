// The PC's character set (code page 437) against Unicode: the terminal
// speaks UTF-8, the shell speaks bytes of code page 437.
#pragma once

#include <stdint.h>

namespace zudu {

// The code page 437 character for a Unicode code point typed on the
// keyboard: 128 to 255, or 0 when the PC has no such character. Code points
// below 128 are not asked for: they are the keys themselves.
uint8_t pcCharacterForCodePoint(uint32_t codePoint);

// The Unicode code point of the glyph the PC shows for a byte of code page
// 437 (0 shows as a blank).
uint32_t codePointForPcCharacter(uint8_t character);

// Writes the UTF-8 form of a code point to `bytes` (room for 4) and returns
// its length.
int encodeUtf8(uint32_t codePoint, char* bytes);

}  // namespace zudu
