#include "platform/windows/console_input.h"

#include "pc/foreign_key.h"
#include "pc/pc_character_set.h"
#include "pc/pc_keyboard.h"
#include "shell/console.h"

namespace zudu {

namespace {

// The extended keys by their Windows virtual-key codes. The scan code a key
// event carries is the keyboard's make code, which is the BIOS's for plain
// keys but not for F11, F12 or any key held with a modifier: the BIOS's
// codes come from this table alone.
struct VirtualKey {
  WORD virtualKeyCode;
  ExtendedKey key;
};

constexpr VirtualKey extendedKeys[] = {
    {VK_UP, upKey},          {VK_DOWN, downKey},        {VK_RIGHT, rightKey},
    {VK_LEFT, leftKey},      {VK_HOME, homeKey},        {VK_END, endKey},
    {VK_PRIOR, pageUpKey},   {VK_NEXT, pageDownKey},    {VK_INSERT, insertKey},
    {VK_DELETE, deleteKey},  {VK_F1, functionKey(1)},   {VK_F2, functionKey(2)},
    {VK_F3, functionKey(3)}, {VK_F4, functionKey(4)},   {VK_F5, functionKey(5)},
    {VK_F6, functionKey(6)}, {VK_F7, functionKey(7)},   {VK_F8, functionKey(8)},
    {VK_F9, functionKey(9)}, {VK_F10, functionKey(10)}, {VK_F11, f11Key},
    {VK_F12, f12Key},
};

// Keys that only change what other keys mean, or toggle a lock: the PC
// reports nothing for them.
bool isModifierOnly(WORD virtualKeyCode) {
  switch (virtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// The keys of the numeric keypad, with Num Lock on and off.
bool isKeypadKey(WORD virtualKey) {
  if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) return true;
  switch (virtualKey) {
    case VK_INSERT:
    case VK_END:
    case VK_DOWN:
    case VK_NEXT:
    case VK_LEFT:
    case VK_CLEAR:
    case VK_RIGHT:
    case VK_HOME:
    case VK_UP:
    case VK_PRIOR:
      return true;
    default:
      return false;
  }
}

// The PC's byte for a character typed, 0 when code page 437 has none.
uint8_t pcCharacter(wchar_t character) {
  if (character == 0) return 0;
  if (character < 0x80) return static_cast<uint8_t>(character);
  return pcCharacterForCodePoint(character);
}

}  // namespace

Key keyForKeyEvent(const KEY_EVENT_RECORD& event) {
  const WORD virtualKey = event.wVirtualKeyCode;
  const wchar_t character = event.uChar.UnicodeChar;
  // A character entered as Alt and digits on the keypad comes with the
  // release of Alt.
  if (!event.bKeyDown) {
    if (virtualKey != VK_MENU || character == 0) return Key();
    const uint8_t typed = pcCharacter(character);
    return typed != 0 ? Key::ordinary(typed) : foreignKey();
  }
  if (isModifierOnly(virtualKey)) return Key();

  const DWORD state = event.dwControlKeyState;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  // AltGr, which types the second character of a key on many keyboards, is
  // reported as right Alt with left Ctrl: a character, not an Alt code.
  const bool altGr =
      (state & RIGHT_ALT_PRESSED) != 0 && (state & LEFT_CTRL_PRESSED) != 0 && character != 0;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 && !altGr;

  // Alt held with a key of the keypad enters a character by its code (it
  // comes with the release of Alt); the grey keys beside it say they are
  // enhanced.
  if (alt && (state & ENHANCED_KEY) == 0 && isKeypadKey(virtualKey)) return Key();
  for (const VirtualKey& entry : extendedKeys) {
    if (entry.virtualKeyCode == virtualKey) return extendedKeyWith(entry.key, alt, ctrl, shift);
  }
  if (alt) {
    // Windows gives Alt and a letter with the letter itself. Alt with a
    // character beyond ASCII has no PC code, but it is a key press.
    // Without a character, a letter or digit key is known by its code,
    // which is the upper-case character.
    const bool letterOrDigit =
        (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9');
    const wchar_t typed = character != 0 ? character : letterOrDigit ? virtualKey : 0;
    if (typed == 0) return Key();
    const Key key = typed < 0x80 ? altKey(static_cast<uint8_t>(typed)) : Key();
    return key.isEmpty() ? foreignKey() : key;
  }
  if (virtualKey == VK_TAB && shift) return Key::extended(15);  // Shift-Tab
  // Ctrl-@ (Ctrl-2 on most keyboards) types NUL, which the PC reports as 0,3.
  if (character == 0 && ctrl && virtualKey == '2') return Key::extended(3);
  // Wine reports Esc from a terminal without its character.
  if (character == 0 && virtualKey == VK_ESCAPE) return Key::ordinary(escCode);
  // Wine reports a sequence from a terminal it cannot read as a key with
  // neither code nor character: a key press all the same.
  if (character == 0) return virtualKey == 0 ? foreignKey() : Key();
  // A character code page 437 has no place for is still a key press.
  const uint8_t typed = pcCharacter(character);
  return typed != 0 ? Key::ordinary(typed) : foreignKey();
}

bool mouseReportFor(const MOUSE_EVENT_RECORD& event, const SMALL_RECT& window,
                    MouseReport& report) {
  if ((event.dwEventFlags & (MOUSE_WHEELED | MOUSE_HWHEELED)) != 0) return false;
  const auto clamp = [](int value, int lowest, int highest) {
    return static_cast<int16_t>(value < lowest ? lowest : value > highest ? highest : value);
  };
  report.row = clamp(event.dwMousePosition.Y - window.Top, 0, window.Bottom - window.Top);
  report.column = clamp(event.dwMousePosition.X - window.Left, 0, window.Right - window.Left);
  // Windows counts the buttons from the left, the rightmost apart; the
  // mouse driver has left, right and middle.
  const DWORD held = event.dwButtonState;
  report.buttons =
      static_cast<uint16_t>(((held & FROM_LEFT_1ST_BUTTON_PRESSED) != 0 ? leftButton : 0) |
                            ((held & RIGHTMOST_BUTTON_PRESSED) != 0 ? rightButton : 0) |
                            ((held & FROM_LEFT_2ND_BUTTON_PRESSED) != 0 ? middleButton : 0));
  return true;
}

}  // namespace zudu
