// What the PC's keyboard BIOS reports for keys that type no character and
// for Alt combinations: code 0 and a scan code. Every host platform turns
// its own key events into these, through these tables.
#pragma once

#include <stdint.h>

#include "shell/text.h"

namespace zudu {

// The scan codes the BIOS gives an extended key, plain and with Shift, Ctrl
// or Alt held.
struct ExtendedKey {
  uint8_t plain;
  uint8_t shift;
  uint8_t ctrl;
  uint8_t alt;
};

// clang-format off
//                                           plain shift ctrl  alt
inline constexpr ExtendedKey upKey       = {72,  72,  141, 152};
inline constexpr ExtendedKey downKey     = {80,  80,  145, 160};
inline constexpr ExtendedKey rightKey    = {77,  77,  116, 157};
inline constexpr ExtendedKey leftKey     = {75,  75,  115, 155};
inline constexpr ExtendedKey homeKey     = {71,  71,  119, 151};
inline constexpr ExtendedKey endKey      = {79,  79,  117, 159};
inline constexpr ExtendedKey pageUpKey   = {73,  73,  132, 153};
inline constexpr ExtendedKey pageDownKey = {81,  81,  118, 161};
inline constexpr ExtendedKey insertKey   = {82,  82,  146, 162};
inline constexpr ExtendedKey deleteKey   = {83,  83,  147, 163};
inline constexpr ExtendedKey f11Key      = {133, 135, 137, 139};
inline constexpr ExtendedKey f12Key      = {134, 136, 138, 140};
// The keypad's 5 with NumLock off, as the enhanced keyboard's BIOS gives it;
// with Alt it enters a character by its code instead.
inline constexpr ExtendedKey keypadFiveKey = {76, 76, 143, 0};
inline constexpr ExtendedKey noKey       = {0,   0,   0,   0};
// clang-format on

// F1 to F12 (number 1 to 12). F1 to F10 follow one pattern: 59 plain, 84
// with Shift, 94 with Ctrl, 104 with Alt, each plus the key's number less one.
constexpr ExtendedKey functionKey(int number) {
  if (number == 11) return f11Key;
  if (number == 12) return f12Key;
  if (number < 1 || number > 12) return noKey;
  const auto offset = static_cast<uint8_t>(number - 1);
  return {static_cast<uint8_t>(59 + offset), static_cast<uint8_t>(84 + offset),
          static_cast<uint8_t>(94 + offset), static_cast<uint8_t>(104 + offset)};
}

// The key with the modifiers held. The PC knows one modifier a key: Alt
// wins, then Ctrl, then Shift. The empty key for noKey, and where the PC has
// no code for the key with that modifier.
Key extendedKeyWith(const ExtendedKey& key, bool alt, bool ctrl, bool shift);

// The PC's Alt code for Alt and a printable key, 0 for none. A shifted
// character counts as its unshifted key, as the scan code is the same.
uint8_t altScanCode(uint8_t character);

// The key of Alt held with a key that types `character` (a printable one,
// Space, Backspace as BS or DEL, Enter, Tab); the empty key when the PC has
// none.
Key altKey(uint8_t character);

}  // namespace zudu
