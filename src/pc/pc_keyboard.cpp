#include "pc/pc_keyboard.h"

namespace zudu {

namespace {

constexpr uint8_t deleteByte = 0x7F;

}  // namespace

Key extendedKeyWith(const ExtendedKey& key, bool alt, bool ctrl, bool shift) {
  if (key.plain == 0) return Key();
  const uint8_t code = alt ? key.alt : ctrl ? key.ctrl : shift ? key.shift : key.plain;
  // 0: the PC has no code for the key with that modifier.
  return code != 0 ? Key::extended(code) : Key();
}

uint8_t altScanCode(uint8_t character) {
  // Scan codes of the letters A to Z.
  constexpr uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                   49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (character >= 'a' && character <= 'z') return letters[character - 'a'];
  if (character >= 'A' && character <= 'Z') return letters[character - 'A'];
  if (character >= '1' && character <= '9') return static_cast<uint8_t>(120 + character - '1');
  // Alt with a symbol: the key's own character and its shifted one.
  constexpr struct {
    char plain;
    char shifted;
    uint8_t scanCode;
  } symbols[] = {
      {'0', ')', 129}, {'-', '_', 130}, {'=', '+', 131}, {'[', '{', 26},  {']', '}', 27},
      {';', ':', 39},  {'\'', '"', 40}, {'`', '~', 41},  {'\\', '|', 43}, {',', '<', 51},
      {'.', '>', 52},  {'/', '?', 53},  {'1', '!', 120}, {'2', '@', 121}, {'3', '#', 122},
      {'4', '$', 123}, {'5', '%', 124}, {'6', '^', 125}, {'7', '&', 126}, {'8', '*', 127},
      {'9', '(', 128},
  };
  for (const auto& symbol : symbols) {
    if (character == static_cast<uint8_t>(symbol.plain) ||
        character == static_cast<uint8_t>(symbol.shifted)) {
      return symbol.scanCode;
    }
  }
  return 0;
}

Key altKey(uint8_t character) {
  if (character == ' ') return Key::ordinary(' ');  // the BIOS gives Alt-Space as a blank
  if (character == deleteByte || character == '\b') return Key::extended(14);  // Alt-Backspace
  if (character == '\r') return Key::extended(28);                             // Alt-Enter
  // The Linux console sends Shift-Tab as ESC Tab.
  if (character == '\t') return Key::extended(15);
  const uint8_t scanCode = character >= 0x20 && character < deleteByte ? altScanCode(character) : 0;
  return scanCode != 0 ? Key::extended(scanCode) : Key();
}

}  // namespace zudu
