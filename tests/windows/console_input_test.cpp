// The key and mouse events of the Windows console, as Wine records them from
// a terminal and Windows gives them, against what the PC's keyboard BIOS and
// mouse driver report.
#include "platform/windows/console_input.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/foreign_key.h"
#include "shell/console.h"

namespace zudu {
namespace {

// Turns a key into text so that a failed comparison can be read: "none", "0,72" for the extended
// key Up, "97" for 'a'. The empty key is handled first, since it has no code to ask for.
std::string describe(const Key& key) {
  if (key.isEmpty()) return "none";
  if (key.length() == 2) return "0," + std::to_string(key.scanCode());
  return std::to_string(key.code());
}

// Builds one press or release with a repeat count of 1. The record starts zeroed, so a field not
// set here reads as 0.
KEY_EVENT_RECORD keyEvent(bool down, WORD virtualKey, WORD scanCode, wchar_t character,
                          DWORD state) {
  KEY_EVENT_RECORD event = {};
  event.bKeyDown = down ? TRUE : FALSE;
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = virtualKey;
  event.wVirtualScanCode = scanCode;
  event.uChar.UnicodeChar = character;
  event.dwControlKeyState = state;
  return event;
}

TEST(KeyForKeyEvent, GivesThePcKeyOfEachRecordedEvent) {
  constexpr DWORD ctrl = LEFT_CTRL_PRESSED;
  constexpr DWORD alt = LEFT_ALT_PRESSED;
  constexpr DWORD shift = SHIFT_PRESSED;
  // Windows reports AltGr as right Alt together with left Ctrl. The pair has to be recognised
  // before either is taken alone, or AltGr-Q would come out as Alt-Q or Ctrl-Q instead of '@'.
  constexpr DWORD altGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
  const Key none;
  const struct {
    const char* name;
    // Releases give no key, with one exception: the release of Alt carries the character composed
    // on the keypad.
    bool down;
    // 0 in events that carry only a character. When the character is 0 as well, the event still
    // counts as a press and becomes the foreign key.
    WORD virtualKey;
    // The make code, which is not always the code the BIOS reports: F11 has 87 here and is
    // expected as 133, and Ctrl-Up has 72 and is expected as 141.
    WORD scanCode;
    // 0 when the event brings no character. The key alone must then be enough, as with Esc from a
    // terminal or Alt-a. A character beyond ASCII is given in Unicode and expected in code page
    // 437: U+00E9 becomes 0x82.
    wchar_t character;
    // ENHANCED_KEY sets the grey keys apart from the keypad. Under Alt, VK_NEXT without it is the
    // keypad's 3 and gives nothing yet, while with it the result is Alt-Page Down, 161.
    DWORD state;
    Key expected;
  } cases[] = {
      // Recorded from Wine 8 under tmux.
      {"a", true, 'A', 30, L'a', 0, Key::ordinary('a')},
      {"a released", false, 'A', 30, L'a', 0, none},
      {"Shift-s", true, 'S', 31, L'S', shift, Key::ordinary('S')},
      {"minus", true, VK_OEM_MINUS, 12, L'-', 0, Key::ordinary('-')},
      {"Up", true, VK_UP, 72, 0, 0, Key::extended(72)},
      {"Ctrl alone", true, VK_CONTROL, 29, 0, ctrl, none},
      {"Ctrl-Up", true, VK_UP, 72, 0, ctrl, Key::extended(141)},
      {"Ctrl-Left", true, VK_LEFT, 75, 0, ctrl, Key::extended(115)},
      {"Shift alone", true, VK_SHIFT, 42, 0, shift, none},
      {"Alt alone", true, VK_MENU, 56, 0, alt, none},
      {"Alt released", false, VK_MENU, 56, 0, 0, none},
      {"F1", true, VK_F1, 59, 0, 0, Key::extended(59)},
      {"F11: make code 87, BIOS code 133", true, VK_F11, 87, 0, 0, Key::extended(133)},
      {"Shift-F1", true, VK_F1, 59, 0, shift, Key::extended(84)},
      {"Alt-F1", true, VK_F1, 59, 0, alt, Key::extended(104)},
      {"Alt-a", true, 'A', 30, L'a', alt, Key::extended(30)},
      {"Delete", true, VK_DELETE, 83, 0, 0, Key::extended(83)},
      {"Backspace", true, VK_BACK, 14, 8, 0, Key::ordinary(backspaceCode)},
      {"Enter", true, VK_RETURN, 28, 13, 0, Key::ordinary(enterCode)},
      {"Esc from a terminal, without its character", true, VK_ESCAPE, 1, 0, 0,
       Key::ordinary(escCode)},
      {"e acute from a terminal, without a key", true, 0, 0, L'\u00e9', 0, Key::ordinary(0x82)},
      {"a sequence Wine cannot read (tmux's Home)", true, 0, 0, 0, 0, foreignKey()},
      // As Windows gives them.
      {"Esc", true, VK_ESCAPE, 1, 27, 0, Key::ordinary(escCode)},
      {"Ctrl-C with processed input off", true, 'C', 46, 3, ctrl, Key::ordinary(3)},
      {"Ctrl-S", true, 'S', 31, 19, ctrl, Key::ordinary(19)},
      {"Ctrl-@", true, '2', 3, 0, ctrl | shift, Key::extended(3)},
      {"Shift-Tab", true, VK_TAB, 15, L'\t', shift, Key::extended(15)},
      {"Alt-1", true, '1', 2, L'1', alt, Key::extended(120)},
      {"Alt-Enter", true, VK_RETURN, 28, 13, alt, Key::extended(28)},
      {"Alt-Backspace", true, VK_BACK, 14, 8, alt, Key::extended(14)},
      {"Alt-Space", true, VK_SPACE, 57, L' ', alt, Key::ordinary(' ')},
      {"AltGr-Q types @ on a German keyboard", true, 'Q', 16, L'@', altGr, Key::ordinary('@')},
      {"Alt held with keypad 1, Num Lock on", true, VK_NUMPAD1, 79, 0, alt | NUMLOCK_ON, none},
      {"Alt held with keypad 3, Num Lock off", true, VK_NEXT, 81, 0, alt, none},
      {"Alt-Page Down, the grey key", true, VK_NEXT, 81, 0, alt | ENHANCED_KEY, Key::extended(161)},
      {"Alt and 130 on the keypad, given with the release of Alt", false, VK_MENU, 56, L'\u00e9', 0,
       Key::ordinary(0x82)},
      {"Caps Lock", true, VK_CAPITAL, 58, 0, CAPSLOCK_ON, none},
      {"the euro sign, which code page 437 lacks", true, 'E', 18, L'\u20ac', altGr, foreignKey()},
      {"Alt-e acute", true, 0, 0, L'\u00e9', alt, foreignKey()},
      {"Alt-a without its character", true, 'A', 30, 0, alt, Key::extended(30)},
      {"keypad Home without Num Lock", true, VK_HOME, 71, 0, 0, Key::extended(71)},
      {"keypad 7 with Num Lock", true, VK_NUMPAD7, 71, L'7', NUMLOCK_ON, Key::ordinary('7')},
      {"keypad 5 without Num Lock", true, VK_CLEAR, 76, 0, 0, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides go through describe, so a mismatch prints codes and not raw bytes.
    EXPECT_EQ(
        describe(keyForKeyEvent(keyEvent(c.down, c.virtualKey, c.scanCode, c.character, c.state))),
        describe(c.expected));
  }
}

// Takes the column before the row, as COORD does; the expected values in the table below are row
// first.
MOUSE_EVENT_RECORD mouseEvent(SHORT x, SHORT y, DWORD buttons, DWORD flags) {
  MOUSE_EVENT_RECORD event = {};
  event.dwMousePosition = {x, y};
  event.dwButtonState = buttons;
  event.dwEventFlags = flags;
  return event;
}

TEST(MouseReportFor, GivesTheCellOnTheWindowAndTheDriversButtons) {
  // SMALL_RECT is left, top, right, bottom with both ends included, so this is 80 columns by 25
  // rows.
  constexpr SMALL_RECT wholeBuffer = {0, 0, 79, 24};
  // A window on rows 100 to 124 of a taller buffer.
  constexpr SMALL_RECT scrolledDown = {0, 100, 79, 124};
  const struct {
    const char* name;
    // The event's position counts from the start of the buffer, and the report from the window's
    // corner: row 112 in a window that begins at 100 is row 12.
    SMALL_RECT window;
    MOUSE_EVENT_RECORD event;
    // Kept within the window: buffer row 50 lies above it and gives 0, row 130 lies below it and
    // gives 24.
    int row;
    // Limited in the same way: column 90 gives 79, the last one.
    int column;
    // The mouse driver's bits and not the console's, so each button is checked alone and two of
    // them together. The double click shows that this flag does not change the buttons reported.
    uint16_t buttons;
  } cases[] = {
      {"moved", wholeBuffer, mouseEvent(10, 5, 0, MOUSE_MOVED), 5, 10, 0},
      {"left button", wholeBuffer, mouseEvent(0, 0, FROM_LEFT_1ST_BUTTON_PRESSED, 0), 0, 0,
       leftButton},
      {"right button", wholeBuffer, mouseEvent(79, 24, RIGHTMOST_BUTTON_PRESSED, 0), 24, 79,
       rightButton},
      {"middle button", wholeBuffer, mouseEvent(1, 1, FROM_LEFT_2ND_BUTTON_PRESSED, 0), 1, 1,
       middleButton},
      {"left and right", wholeBuffer,
       mouseEvent(2, 3, FROM_LEFT_1ST_BUTTON_PRESSED | RIGHTMOST_BUTTON_PRESSED, DOUBLE_CLICK), 3,
       2, leftButton | rightButton},
      {"the window's own rows", scrolledDown, mouseEvent(40, 112, 0, MOUSE_MOVED), 12, 40, 0},
      {"above the window", scrolledDown, mouseEvent(40, 50, 0, MOUSE_MOVED), 0, 40, 0},
      {"below the window", scrolledDown, mouseEvent(90, 130, 0, MOUSE_MOVED), 24, 79, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, so no value can be left over from the one before.
    MouseReport report;
    // The fields mean something only when the call returns true, so a refusal ends the test before
    // they are compared.
    ASSERT_TRUE(mouseReportFor(c.event, c.window, report));
    EXPECT_EQ(report.row, c.row);
    EXPECT_EQ(report.column, c.column);
    EXPECT_EQ(report.buttons, c.buttons);
  }
}

TEST(MouseReportFor, IgnoresTheWheel) {
  // The wheel's turn is in the high word of the button state.
  MouseReport report;
  // The high word 0x0078 is a turn of 120 one way; 0xFF88 below is -120 as a signed word, the
  // other way. The low word holds no button, so without a check of the event flags either turn
  // would pass for a plain move to column 5, row 5.
  EXPECT_FALSE(mouseReportFor(mouseEvent(5, 5, 0x00780000, MOUSE_WHEELED), {0, 0, 79, 24}, report));
  EXPECT_FALSE(
      mouseReportFor(mouseEvent(5, 5, 0xFF880000, MOUSE_HWHEELED), {0, 0, 79, 24}, report));
}

}  // namespace
}  // namespace zudu
