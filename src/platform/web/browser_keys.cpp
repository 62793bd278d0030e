#include "platform/web/browser_keys.h"

#include "pc/foreign_key.h"
#include "pc/pc_character_set.h"
#include "pc/pc_keyboard.h"

namespace zudu {

namespace {

// The extended keys by the names KeyboardEvent.key gives them.
struct NamedKey {
  const char* name;
  ExtendedKey key;
};

constexpr NamedKey extendedKeys[] = {
    {"ArrowUp", upKey},     {"ArrowDown", downKey},    {"ArrowRight", rightKey},
    {"ArrowLeft", leftKey}, {"Home", homeKey},         {"End", endKey},
    {"PageUp", pageUpKey},  {"PageDown", pageDownKey}, {"Insert", insertKey},
    {"Delete", deleteKey},  {"F1", functionKey(1)},    {"F2", functionKey(2)},
    {"F3", functionKey(3)}, {"F4", functionKey(4)},    {"F5", functionKey(5)},
    {"F6", functionKey(6)}, {"F7", functionKey(7)},    {"F8", functionKey(8)},
    {"F9", functionKey(9)}, {"F10", functionKey(10)},  {"F11", f11Key},
    {"F12", f12Key},
};

// Keys the PC has that put nothing in its keyboard buffer: the modifiers,
// the locks, Print Screen and Pause; and what a browser sends before a
// character is composed.
constexpr const char* silentKeys[] = {
    "Shift",   "Control",  "Alt",         "AltGraph",   "Meta",        "OS",     "Super",
    "Hyper",   "CapsLock", "NumLock",     "ScrollLock", "Fn",          "FnLock", "Dead",
    "Process", "Compose",  "PrintScreen", "Pause",      "ContextMenu",
};

// The digits of the keypad with Num Lock off, for Alt codes.
constexpr const char* keypadDigits[10] = {"Insert",    "End",   "ArrowDown",  "PageDown",
                                          "ArrowLeft", "Clear", "ArrowRight", "Home",
                                          "ArrowUp",   "PageUp"};

// The control characters Ctrl gives with a symbol key, as the BIOS does.
constexpr struct {
  uint8_t character;
  uint8_t control;
} ctrlSymbols[] = {{'[', 27}, {'\\', 28}, {']', 29}, {'^', 30}, {'6', 30}, {'-', 31}, {'_', 31}};

bool named(const Text& name, const char* candidate) {
  return name == Text(candidate);
}

// The digit a keypad key stands for, -1 for none.
int keypadDigit(uint32_t codePoint, const Text& name) {
  if (codePoint >= '0' && codePoint <= '9') return static_cast<int>(codePoint - '0');
  for (int digit = 0; digit < 10; ++digit) {
    if (named(name, keypadDigits[digit])) return digit;
  }
  return -1;
}

Key characterKey(uint32_t codePoint, bool alt, bool ctrl) {
  if (alt) {
    // Alt with a character beyond ASCII has no PC code, but it is a key
    // press.
    const Key key = codePoint < 0x80 ? altKey(static_cast<uint8_t>(codePoint)) : Key();
    return key.isEmpty() ? foreignKey() : key;
  }
  if (ctrl) {
    if (codePoint >= 'a' && codePoint <= 'z')
      return Key::ordinary(static_cast<uint8_t>(codePoint - 'a' + 1));
    if (codePoint >= 'A' && codePoint <= 'Z')
      return Key::ordinary(static_cast<uint8_t>(codePoint - 'A' + 1));
    // Ctrl-@ (Ctrl-2 on most keyboards) types NUL, which the PC reports as 0,3.
    if (codePoint == '2' || codePoint == '@') return Key::extended(3);
    for (const auto& symbol : ctrlSymbols) {
      if (codePoint == symbol.character) return Key::ordinary(symbol.control);
    }
    if (codePoint == ' ') return Key::ordinary(' ');
    // Ctrl with any other key types nothing on the PC.
    return Key();
  }
  if (codePoint < 0x80) return Key::ordinary(static_cast<uint8_t>(codePoint));
  // A character code page 437 has no place for is still a key press.
  const uint8_t typed = pcCharacterForCodePoint(codePoint);
  return typed != 0 ? Key::ordinary(typed) : foreignKey();
}

}  // namespace

Key BrowserKeyboard::keyDown(uint32_t codePoint, const Text& name, uint8_t modifiers) {
  // AltGr types a character: neither an Alt code nor a control character
  // (Windows reports it as Ctrl and Alt as well).
  const bool altGraph = (modifiers & altGraphHeld) != 0;
  const bool alt = (modifiers & altHeld) != 0 && !altGraph;
  const bool ctrl = (modifiers & ctrlHeld) != 0 && !altGraph;
  const bool shift = (modifiers & shiftHeld) != 0;

  // Alt held with a key of the keypad enters a character by its code, which
  // comes with the release of Alt.
  if (alt && (modifiers & onKeypad) != 0) {
    const int digit = keypadDigit(codePoint, name);
    if (digit >= 0) {
      altCode_ = ((altCode_ < 0 ? 0 : altCode_) * 10 + digit) % 256;
      return Key();
    }
  }
  if (codePoint != 0) return characterKey(codePoint, alt, ctrl);

  for (const NamedKey& entry : extendedKeys) {
    if (named(name, entry.name)) return extendedKeyWith(entry.key, alt, ctrl, shift);
  }
  for (const char* silent : silentKeys) {
    if (named(name, silent)) return Key();
  }
  if (named(name, "Enter")) {
    if (alt) return altKey(enterCode);
    return Key::ordinary(ctrl ? '\n' : enterCode);
  }
  if (named(name, "Backspace")) {
    if (alt) return altKey(backspaceCode);
    return Key::ordinary(ctrl ? 0x7F : backspaceCode);
  }
  if (named(name, "Tab")) {
    if (alt) return altKey('\t');
    return shift ? Key::extended(15) : Key::ordinary('\t');  // Shift-Tab is 0,15
  }
  if (named(name, "Escape")) return alt ? foreignKey() : Key::ordinary(escCode);
  // A key of a keyboard the PC never had (a media key, a browser key), or
  // one the browser cannot name.
  return foreignKey();
}

Key BrowserKeyboard::keyUp(const Text& name) {
  if (!named(name, "Alt") || altCode_ < 0) return Key();
  const auto code = static_cast<uint8_t>(altCode_);
  altCode_ = -1;
  // Alt and 0 on the keypad types nothing.
  return code != 0 ? Key::ordinary(code) : Key();
}

}  // namespace zudu
