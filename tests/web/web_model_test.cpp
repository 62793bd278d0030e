// The page's platform code that runs the same on the host: browser keys as
// the PC's, and the directory the address may give.
#include <gtest/gtest.h>

#include <string>

#include "pc/foreign_key.h"
#include "platform/web/browser_keys.h"
#include "platform/web/page_settings.h"
#include "program/dos_name.h"

namespace zudu {
namespace {

// A keydown as the page hands it on: a character, or a key's name.
struct Press {
  // Shown in the trace when a case fails; it plays no part in the translation.
  const char* label;
  // 0 when the press is given by name instead.
  uint32_t codePoint;
  // Empty when the press is a character.
  const char* name;
  uint8_t modifiers;
  // Key() means the press gives the program nothing, as for a modifier, a lock or a dead key.
  // foreignKey() means something was pressed that the PC has no key for.
  Key expected;
};

TEST(BrowserKeyboard, GivesThePcKeyOfEachKeydown) {
  // Ctrl with a letter keeps the low five bits of its code, in either case: 'c' is 99 and gives 3,
  // 'Z' is 90 and gives 26. Function keys count on from the first of their row: Shift-F1 is 84, so
  // Shift-F10 is 93.
  const Press presses[] = {
      {"letter", 'a', "", 0, Key::ordinary('a')},
      {"shifted letter", 'A', "", shiftHeld, Key::ordinary('A')},
      {"digit on the keypad", '7', "", onKeypad, Key::ordinary('7')},
      {"code page 437 character", 0xE9, "", 0, Key::ordinary(0x82)},
      {"character the PC lacks", 0x20AC, "", 0, foreignKey()},
      {"emoji", 0x1F600, "", 0, foreignKey()},
      {"Ctrl-C", 'c', "", ctrlHeld, Key::ordinary(3)},
      {"Ctrl-Shift-Z", 'Z', "", ctrlHeld | shiftHeld, Key::ordinary(26)},
      {"Ctrl-[", '[', "", ctrlHeld, Key::ordinary(27)},
      {"Ctrl-2", '2', "", ctrlHeld, Key::extended(3)},
      {"Ctrl with a symbol the PC has no code for", ';', "", ctrlHeld, Key()},
      {"Alt-X", 'x', "", altHeld, Key::extended(45)},
      {"Alt-1", '1', "", altHeld, Key::extended(120)},
      {"Alt with a character beyond ASCII", 0xE9, "", altHeld, foreignKey()},
      {"AltGr character (Windows adds Ctrl and Alt)", '@', "", ctrlHeld | altHeld | altGraphHeld,
       Key::ordinary('@')},
      {"Enter", 0, "Enter", 0, Key::ordinary(13)},
      {"Ctrl-Enter", 0, "Enter", ctrlHeld, Key::ordinary(10)},
      {"Alt-Enter", 0, "Enter", altHeld, Key::extended(28)},
      {"Backspace", 0, "Backspace", 0, Key::ordinary(8)},
      {"Ctrl-Backspace", 0, "Backspace", ctrlHeld, Key::ordinary(0x7F)},
      {"Tab", 0, "Tab", 0, Key::ordinary(9)},
      {"Shift-Tab", 0, "Tab", shiftHeld, Key::extended(15)},
      {"Esc", 0, "Escape", 0, Key::ordinary(27)},
      {"F1", 0, "F1", 0, Key::extended(59)},
      {"Shift-F10", 0, "F10", shiftHeld, Key::extended(93)},
      {"F12", 0, "F12", 0, Key::extended(134)},
      {"Up", 0, "ArrowUp", 0, Key::extended(72)},
      {"Ctrl-Left", 0, "ArrowLeft", ctrlHeld, Key::extended(115)},
      {"Alt-Delete", 0, "Delete", altHeld, Key::extended(163)},
      {"Shift alone", 0, "Shift", shiftHeld, Key()},
      {"Alt alone", 0, "Alt", altHeld, Key()},
      {"dead key", 0, "Dead", 0, Key()},
      {"Caps Lock", 0, "CapsLock", 0, Key()},
      {"a key the PC never had", 0, "AudioVolumeUp", 0, foreignKey()},
      {"a key the browser cannot name", 0, "Unidentified", 0, foreignKey()},
  };
  for (const Press& press : presses) {
    SCOPED_TRACE(press.label);
    // A keyboard remembers digits typed under Alt, so each case starts with a new one.
    BrowserKeyboard keyboard;
    EXPECT_EQ(keyboard.keyDown(press.codePoint, press.name, press.modifiers), press.expected);
  }
}

TEST(BrowserKeyboard, AltAndTheKeypadEnterACharacterByItsCode) {
  const struct {
    const char* label;
    const char* digits;  // as the keypad's keys name them with Num Lock on, or off
    bool numLock;
    // What the release of Alt gives. The code is kept to one byte: 321 - 256 = 65, which is 'A'.
    Key expected;
  } cases[] = {
      {"130 with Num Lock on", "130", true, Key::ordinary(130)},
      {"65 with Num Lock off", "65", false, Key::ordinary('A')},
      {"a code past 255 wraps", "321", true, Key::ordinary('A')},
      {"0 types nothing", "0", true, Key()},
  };
  // Indexed by digit: without Num Lock, "65" arrives as ArrowRight and then Clear.
  const char* numLockOff[10] = {"Insert", "End",        "ArrowDown", "PageDown", "ArrowLeft",
                                "Clear",  "ArrowRight", "Home",      "ArrowUp",  "PageUp"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    BrowserKeyboard keyboard;
    for (const char* digit = c.digits; *digit != '\0'; ++digit) {
      const int value = *digit - '0';
      // Both forms carry onKeypad. Without it a name such as ArrowUp would be the grey key and
      // give a code at once instead of a digit.
      const Key key = c.numLock
                          ? keyboard.keyDown(static_cast<uint32_t>(*digit), "", altHeld | onKeypad)
                          : keyboard.keyDown(0, numLockOff[value], altHeld | onKeypad);
      // The digits are only collected; the character comes with the release of Alt.
      EXPECT_TRUE(key.isEmpty());
    }
    EXPECT_EQ(keyboard.keyUp("Alt"), c.expected);
    // The code is spent with the release.
    EXPECT_TRUE(keyboard.keyUp("Alt").isEmpty());
  }
}

TEST(BrowserKeyboard, AltWithTheGreyKeysKeepsTheirCodes) {
  BrowserKeyboard keyboard;
  // The same name without onKeypad is no digit 8: it gives its Alt code on the press and leaves
  // nothing for the release.
  EXPECT_EQ(keyboard.keyDown(0, "ArrowUp", altHeld), Key::extended(152));
  EXPECT_TRUE(keyboard.keyUp("Alt").isEmpty());
}

TEST(PageDirectory, TakesWhatAPromptCouldShow) {
  const struct {
    const char* path;
    // Accepted paths have a drive letter, a colon and a backslash, then names of up to 8
    // characters with an optional extension of 1 to 3. Only the root ends in a backslash. The last
    // case spells a name with code page 437 bytes, which are refused although DOS could show them.
    bool accepted;
  } cases[] = {
      {"C:\\", true},
      {"C:\\DOS", true},
      {"c:\\games\\doom", true},
      {"D:\\NOTES.TXT", true},
      {"C:\\DOCUME~1\\IT'S(OK)", true},
      {"C:\\A.B.C", false},
      {"C:\\TOOLONGNAME", false},
      {"C:\\NAME.LONG", false},
      {"C:\\NAME.", false},
      {"C:\\.EXT", false},
      {"C:\\DOS\\", false},
      {"C:\\\\DOS", false},
      {"C:\\MY DOCS", false},
      {"C:\\A+B", false},
      {"C:DOS", false},
      {"C:/DOS", false},
      {"1:\\DOS", false},
      {"C:", false},
      {"", false},
      {"C:\\\x82T\x82", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isDosDirectory(c.path), c.accepted);
  }
}

TEST(PageDirectory, TakesSixtyThreeCharactersAfterTheRootAndNoMore) {
  std::string path = "C:\\";
  // Five names with their backslashes make 45 characters; the 12 of the next name, its backslash
  // and 5 more bring the total to 63.
  for (int name = 0; name < 5; ++name) path += "ABCDEFGH\\";
  path += "ABCDEFGH.TXT\\ABCDE";
  ASSERT_EQ(path.size(), 3u + 63u);
  EXPECT_TRUE(isDosDirectory(path.c_str())) << path;
  // The added X makes the last name 6 characters long, still a valid name, so only the total
  // length can be the cause of the refusal.
  EXPECT_FALSE(isDosDirectory((path + "X").c_str()));
}

TEST(PageDirectory, TakesEveryNameTheOtherPromptsMake) {
  // These names need shortening or hold characters that a DOS name may lack. The test ties the two
  // functions together: whatever shortDosName makes of them, isDosDirectory has to accept.
  for (const char* longName :
       {"Documents", "README.markdown", "it's(ok)", "x.abcd", "...", "a+b"}) {
    const std::string path = "C:\\" + shortDosName(longName);
    SCOPED_TRACE(path);
    EXPECT_TRUE(isDosDirectory(path.c_str()));
  }
}

TEST(PageDirectory, ShowsLettersInUpperCase) {
  // The digit, the tilde and the punctuation pass through unchanged.
  const Text shown = toDosCase("c:\\games\\doom~1");
  EXPECT_EQ(std::string(shown.data(), shown.length()), "C:\\GAMES\\DOOM~1");
}

}  // namespace
}  // namespace zudu
