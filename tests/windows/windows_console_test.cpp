// The console over a real Windows console: a screen buffer of its own whose
// window shows rows 10 to 34, with ten rows of scroll-back above it, and the
// console's input buffer fed recorded events. A console exists only for a
// program started from a terminal under Wine (or in a console window), so
// wine_e2e.py runs these in tmux.
#include "platform/windows/windows_console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/console.h"

namespace zudu {
namespace {

constexpr SHORT scrollBack = 10;
constexpr SMALL_RECT visibleWindow = {0, scrollBack, 79, scrollBack + 24};
// What the buffer holds before each test, so that any write shows.
constexpr wchar_t mark = L'.';
constexpr WORD startAttribute = 0x1E;

std::string describe(const Key& key) {
  if (key.isEmpty()) return "none";
  if (key.length() == 2) return "0," + std::to_string(key.scanCode());
  return std::to_string(key.code());
}

class WindowsConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(input_, INVALID_HANDLE_VALUE) << "no console: run from a terminal";
    FlushConsoleInputBuffer(input_);
    GetConsoleMode(input_, &modeBefore_);
    output_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(output_, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetConsoleScreenBufferSize(output_, {80, 2 * scrollBack + 25})) << GetLastError();
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(output_, &info));
    bufferRows_ = info.dwSize.Y;
    ASSERT_GT(bufferRows_, visibleWindow.Bottom);
    ASSERT_TRUE(SetConsoleWindowInfo(output_, TRUE, &visibleWindow));
    DWORD written = 0;
    const auto cells = static_cast<DWORD>(info.dwSize.X * info.dwSize.Y);
    FillConsoleOutputCharacterW(output_, mark, cells, {0, 0}, &written);
    FillConsoleOutputAttribute(output_, 0x07, cells, {0, 0}, &written);
    SetConsoleTextAttribute(output_, startAttribute);
    const CONSOLE_CURSOR_INFO shape = {50, TRUE};
    SetConsoleCursorInfo(output_, &shape);
    SetConsoleCursorPosition(output_, {4, scrollBack + 3});
    console_ = std::make_unique<WindowsConsole>(input_, output_);
    console_->start();
  }

  void TearDown() override {
    if (console_) console_->restoreInputMode();
    if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
    if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
  }

  // A row of the buffer, trailing blanks removed.
  std::string bufferRow(int row) {
    wchar_t cells[80];
    DWORD read = 0;
    ReadConsoleOutputCharacterW(output_, cells, 80, {0, static_cast<SHORT>(row)}, &read);
    std::string text;
    for (DWORD index = 0; index < read; ++index)
      text += cells[index] < 0x80 ? static_cast<char>(cells[index]) : '?';
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::string windowRow(int row) { return bufferRow(scrollBack + row); }
  std::vector<std::string> wholeBuffer() {
    std::vector<std::string> rows;
    for (int row = 0; row < bufferRows_; ++row) rows.push_back(bufferRow(row));
    return rows;
  }
  WORD attributeAt(int row, int column) {
    WORD attribute = 0;
    DWORD read = 0;
    ReadConsoleOutputAttribute(output_, &attribute, 1,
                               {static_cast<SHORT>(column), static_cast<SHORT>(scrollBack + row)},
                               &read);
    return attribute;
  }
  // Where the console shows its cursor, on the window, and whether it shows.
  std::string consoleCursor() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(output_, &info);
    CONSOLE_CURSOR_INFO shape;
    GetConsoleCursorInfo(output_, &shape);
    return std::to_string(info.dwCursorPosition.Y - scrollBack) + "," +
           std::to_string(info.dwCursorPosition.X) + (shape.bVisible ? " shown" : " hidden") +
           " size " + std::to_string(shape.dwSize);
  }
  std::string decoyCursor() {
    return std::to_string(console_->cursorRow()) + "," + std::to_string(console_->cursorColumn());
  }

  void send(const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
  }
  static INPUT_RECORD keyRecord(bool down, WORD virtualKey, wchar_t character, DWORD state = 0) {
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
  }
  // A key pressed and let go.
  static std::vector<INPUT_RECORD> typed(WORD virtualKey, wchar_t character) {
    return {keyRecord(true, virtualKey, character), keyRecord(false, virtualKey, character)};
  }
  static INPUT_RECORD mouseRecord(int row, int column, DWORD buttons, DWORD flags = 0) {
    INPUT_RECORD record = {};
    record.EventType = MOUSE_EVENT;
    record.Event.MouseEvent.dwMousePosition = {static_cast<SHORT>(column),
                                               static_cast<SHORT>(scrollBack + row)};
    record.Event.MouseEvent.dwButtonState = buttons;
    record.Event.MouseEvent.dwEventFlags = flags;
    return record;
  }
  // a, b, c... typed, `count` letters.
  static std::vector<INPUT_RECORD> typedLetters(int count) {
    std::vector<INPUT_RECORD> records;
    for (int index = 0; index < count; ++index) {
      const auto letter = static_cast<WORD>(index % 26);
      for (const INPUT_RECORD& record :
           typed(static_cast<WORD>('A' + letter), static_cast<wchar_t>(L'a' + letter)))
        records.push_back(record);
    }
    return records;
  }
  std::vector<Key> allKeys() {
    std::vector<Key> keys;
    for (Key key = console_->pollKey(); !key.isEmpty(); key = console_->pollKey())
      keys.push_back(key);
    return keys;
  }

  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  DWORD modeBefore_ = 0;
  int bufferRows_ = 0;
  std::unique_ptr<WindowsConsole> console_;
};

TEST_F(WindowsConsoleTest, AdoptsTheWindowTheCursorAndTheAttribute) {
  EXPECT_EQ(console_->rowCount(), 25);
  EXPECT_EQ(console_->columnCount(), 80);
  EXPECT_EQ(decoyCursor(), "3,4");
  console_->printText("ab");
  EXPECT_EQ(windowRow(3), "....ab" + std::string(74, '.'));
  EXPECT_EQ(attributeAt(3, 4), startAttribute);
  EXPECT_EQ(consoleCursor(), "3,6 shown size 50");
}

TEST_F(WindowsConsoleTest, WritesByThePcsRules) {
  console_->locate(0, 75);
  console_->printText("abcdefgh");
  EXPECT_EQ(windowRow(0), std::string(75, '.') + "abcde");
  EXPECT_EQ(windowRow(1).substr(0, 4), "fgh.");
  EXPECT_EQ(decoyCursor(), "1,3");
  // BS, blank, BS erases one column; CR goes to column 0; LF one row down;
  // BEL shows nothing.
  console_->locate(5, 10);
  console_->printText("\b \b");
  EXPECT_EQ(decoyCursor(), "5,9");
  EXPECT_EQ(windowRow(5).substr(8, 3), ". .");
  console_->printText("\a\rX\n");
  EXPECT_EQ(windowRow(5).substr(0, 2), "X.");
  EXPECT_EQ(decoyCursor(), "6,1");
  EXPECT_EQ(consoleCursor(), "6,1 shown size 50");
  console_->printNewLine();
  EXPECT_EQ(decoyCursor(), "7,0");
}

TEST_F(WindowsConsoleTest, ScrollsTheWindowAloneAtItsLastRow) {
  console_->locate(0, 0);
  console_->printText("top");
  console_->locate(1, 0);
  console_->printText("second");
  console_->locate(24, 0);
  console_->printText(std::string(80, 'z').c_str());
  EXPECT_EQ(decoyCursor(), "24,0");
  EXPECT_EQ(windowRow(0).substr(0, 7), "second.");
  EXPECT_EQ(windowRow(23), std::string(80, 'z'));
  EXPECT_EQ(windowRow(24), "");
  EXPECT_EQ(attributeAt(24, 0), startAttribute);
  // The scroll-back and the rows below the window stay as they were.
  for (int row = 0; row < scrollBack; ++row) EXPECT_EQ(bufferRow(row), std::string(80, '.'));
  EXPECT_EQ(bufferRow(scrollBack + 25), std::string(80, '.'));
  console_->printNewLine();
  EXPECT_EQ(windowRow(23), "");
}

TEST_F(WindowsConsoleTest, ScrollsAWindowAtTheTopOfTheBuffer) {
  // Where Wine's console always puts it, in a terminal and in wineconsole:
  // no row above the window to scroll into.
  const SMALL_RECT top = {0, 0, 79, 24};
  ASSERT_TRUE(SetConsoleWindowInfo(output_, TRUE, &top));
  console_->locate(0, 0);
  console_->printText("top");
  console_->locate(1, 0);
  console_->printText("second");
  console_->locate(24, 0);
  console_->printText("last");
  console_->printNewLine();
  EXPECT_EQ(decoyCursor(), "24,0");
  EXPECT_EQ(bufferRow(0).substr(0, 7), "second.");
  EXPECT_EQ(bufferRow(23), "last" + std::string(76, '.'));
  EXPECT_EQ(bufferRow(24), "");
  console_->printText(std::string(80, 'z').c_str());
  EXPECT_EQ(bufferRow(22), "last" + std::string(76, '.'));
  EXPECT_EQ(bufferRow(23), std::string(80, 'z'));
  EXPECT_EQ(bufferRow(24), "");
  EXPECT_EQ(decoyCursor(), "24,0");
  EXPECT_EQ(bufferRow(25), std::string(80, '.'));
}

TEST_F(WindowsConsoleTest, FollowsTheWindowWhenItChanges) {
  // The user makes the window narrower and shorter, its top where it was.
  EXPECT_FALSE(console_->sizeChanged());
  const SMALL_RECT smaller = {0, scrollBack, 59, scrollBack + 19};
  ASSERT_TRUE(SetConsoleWindowInfo(output_, TRUE, &smaller));
  EXPECT_EQ(console_->rowCount(), 20);
  EXPECT_EQ(console_->columnCount(), 60);
  // Told once; the cursor stays where the console has it.
  EXPECT_TRUE(console_->sizeChanged());
  EXPECT_FALSE(console_->sizeChanged());
  EXPECT_EQ(decoyCursor(), "3,4");
  console_->locate(19, 58);
  console_->printText("ab");
  // The last column is now 59 and the last row 19: "b" in the last column
  // takes the cursor on to the next row, which scrolls the window. What lies
  // right of it and below it stays.
  EXPECT_EQ(windowRow(18), std::string(56, '.') + "..ab" + std::string(20, '.'));
  EXPECT_EQ(windowRow(19), std::string(60, ' ') + std::string(20, '.'));
  EXPECT_EQ(decoyCursor(), "19,0");
  EXPECT_EQ(windowRow(20), std::string(80, '.'));
}

TEST_F(WindowsConsoleTest, ClearsTheWindowAndTheLineEndOnly) {
  console_->locate(4, 70);
  console_->clearToLineEnd();
  EXPECT_EQ(windowRow(4), std::string(70, '.'));
  EXPECT_EQ(decoyCursor(), "4,70");
  console_->clearScreen();
  EXPECT_EQ(decoyCursor(), "0,0");
  for (int row = 0; row < 25; ++row) EXPECT_EQ(windowRow(row), "") << row;
  EXPECT_EQ(attributeAt(12, 40), startAttribute);
  EXPECT_EQ(bufferRow(scrollBack - 1), std::string(80, '.'));
  EXPECT_EQ(bufferRow(scrollBack + 25), std::string(80, '.'));
}

TEST_F(WindowsConsoleTest, OffTheWindowNothingShowsAndTheCursorHides) {
  const std::vector<std::string> before = wholeBuffer();
  console_->locate(25, 85);
  console_->printText("hidden");
  console_->clearToLineEnd();
  console_->printNewLine();
  EXPECT_EQ(wholeBuffer(), before);
  EXPECT_EQ(consoleCursor(), "3,4 hidden size 50");
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(output_, &info);
  EXPECT_EQ(info.srWindow.Top, scrollBack) << "the window followed the cursor";
  console_->locate(2, 3);
  EXPECT_EQ(consoleCursor(), "2,3 shown size 50");
}

TEST_F(WindowsConsoleTest, HidesTheCursorAndRestoresItsShape) {
  console_->setCursorVisible(false);
  EXPECT_EQ(consoleCursor(), "3,4 hidden size 50");
  console_->locate(25, 85);
  console_->locate(1, 1);
  EXPECT_EQ(consoleCursor(), "1,1 hidden size 50");
  console_->setCursorVisible(true);
  EXPECT_EQ(consoleCursor(), "1,1 shown size 50");
}

TEST_F(WindowsConsoleTest, TakesTheInputAndGivesItBack) {
  DWORD mode = 0;
  GetConsoleMode(input_, &mode);
  EXPECT_EQ(mode & ENABLE_PROCESSED_INPUT, 0u);
  // Line input and echo shape ReadConsole alone: left as they were.
  EXPECT_EQ(mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT),
            modeBefore_ & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  EXPECT_EQ(mode & ENABLE_QUICK_EDIT_MODE, 0u);
  EXPECT_NE(mode & ENABLE_MOUSE_INPUT, 0u);
  console_->restoreInputMode();
  GetConsoleMode(input_, &mode);
  EXPECT_EQ(mode & ~ENABLE_EXTENDED_FLAGS, modeBefore_ & ~ENABLE_EXTENDED_FLAGS);
}

TEST_F(WindowsConsoleTest, GivesTheKeysInOrderAndWaitsForThem) {
  EXPECT_TRUE(console_->pollKey().isEmpty());
  std::vector<INPUT_RECORD> records = typed('A', L'a');
  for (const INPUT_RECORD& record : typed(VK_UP, 0)) records.push_back(record);
  records.push_back(keyRecord(true, VK_SHIFT, 0, SHIFT_PRESSED));
  for (const INPUT_RECORD& record : typed(VK_F11, 0)) records.push_back(record);
  records.push_back(keyRecord(true, 'C', 3, LEFT_CTRL_PRESSED));
  send(records);
  // Returns at once: events wait.
  console_->waitForInput();
  std::string keys;
  for (const Key& key : allKeys()) keys += "[" + describe(key) + "]";
  EXPECT_EQ(keys, "[97][0,72][0,133][3]");
}

TEST_F(WindowsConsoleTest, KeepsAPasteWhole) {
  send(typedLetters(40));
  EXPECT_EQ(allKeys().size(), 40u);
}

TEST_F(WindowsConsoleTest, KeepsFifteenKeysTypedDuringATone) {
  send(typedLetters(40));
  console_->playTone(110, 875);
  const std::vector<Key> keys = allKeys();
  ASSERT_EQ(keys.size(), 15u);
  for (size_t index = 0; index < keys.size(); ++index)
    EXPECT_EQ(describe(keys[index]), std::to_string('a' + index)) << index;
  DWORD waiting = 1;
  GetNumberOfConsoleInputEvents(input_, &waiting);
  EXPECT_EQ(waiting, 0u);
}

TEST_F(WindowsConsoleTest, MapsTheMouseOntoTheGrid) {
  // Before any report: at rest at 0,0, as without a mouse driver.
  EXPECT_EQ(console_->mouseX(), 0);
  EXPECT_EQ(console_->mouseY(), 0);
  EXPECT_EQ(console_->mouseButtons(), 0);
  // The first report says where the pointer is, which is no move; from
  // there, cells travelled count 12.8 units a column and 30.72 a row.
  send({mouseRecord(12, 40, 0, MOUSE_MOVED)});
  const int x = console_->mouseX();
  const int y = console_->mouseY();
  send({mouseRecord(14, 44, 0, MOUSE_MOVED)});
  EXPECT_EQ(console_->mouseX() - x, 51);
  EXPECT_EQ(console_->mouseY() - y, 61);
  // A click that comes and goes between two looks counts once.
  send({mouseRecord(14, 44, FROM_LEFT_1ST_BUTTON_PRESSED), mouseRecord(14, 44, 0)});
  EXPECT_EQ(console_->mouseButtons(), leftButton);
  EXPECT_EQ(console_->mouseButtons(), 0);
  send({mouseRecord(14, 44, RIGHTMOST_BUTTON_PRESSED)});
  EXPECT_EQ(console_->mouseButtons(), rightButton);
  EXPECT_EQ(console_->mouseButtons(), rightButton);
}

TEST_F(WindowsConsoleTest, ForgetsAClickBeforeTheLastKey) {
  send({mouseRecord(3, 3, FROM_LEFT_1ST_BUTTON_PRESSED), mouseRecord(3, 3, 0)});
  send(typed(VK_ESCAPE, 27));
  EXPECT_EQ(describe(console_->pollKey()), "27");
  EXPECT_EQ(console_->mouseButtons(), 0);
}

}  // namespace
}  // namespace zudu
