#include "platform/windows/windows_console.h"

#include "pc/pc_character_set.h"
#include "pc/pc_clock.h"

namespace zudu {

namespace {

// Keys kept unread at most, as in the PC's keyboard buffer. While the shell
// reads keys, events are taken from the console only as fast as this buffer
// has room, so a paste arrives whole; after a tone, the console is drained
// and the keys past these are lost, as on the PC. Without that limit a flood
// typed at a full line would beep for minutes, one tone per key.
constexpr size_t keyBufferLimit = 15;
// Input events read from the console in one call.
constexpr DWORD eventsPerRead = 64;

// Input modes of SetConsoleMode that mingw-w64's headers may lack.
#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif

// Where the decoy's console is shown when the console cannot say.
constexpr SMALL_RECT pcScreen = {0, 0, screenColumns - 1, screenRows - 1};

COORD cell(const SMALL_RECT& area, int row, int column) {
  return {static_cast<SHORT>(area.Left + column), static_cast<SHORT>(area.Top + row)};
}

}  // namespace

WindowsConsole::WindowsConsole(HANDLE input, HANDLE output) : input_(input), output_(output) {}

void WindowsConsole::start() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(output_, &info)) {
    attribute_ = info.wAttributes;
    teletype_.locate(static_cast<int16_t>(info.dwCursorPosition.Y - info.srWindow.Top),
                     static_cast<int16_t>(info.dwCursorPosition.X - info.srWindow.Left));
  }
  toldRows_ = rowCount();
  toldColumns_ = columnCount();
  CONSOLE_CURSOR_INFO shape;
  if (GetConsoleCursorInfo(output_, &shape)) cursorShape_ = shape;
  cursorShown_ = cursorShape_.bVisible != FALSE;
  DWORD mode = 0;
  if (GetConsoleMode(input_, &mode)) {
    inputModeFound_ = mode;
    inputModeKnown_ = true;
  }
  enterInputMode();
  // Wine's console on a terminal turns the terminal's echo off only when a
  // program first waits on the input: a wait of no time now, before anything
  // is drawn, so that keys typed as soon as the prompt shows are never
  // echoed by the terminal itself beside the decoy's own echo.
  WaitForSingleObject(input_, 0);
}

void WindowsConsole::enterInputMode() {
  if (!inputModeKnown_) return;
  // Processed input would turn Ctrl-C into a signal and virtual-terminal
  // input would send the cursor keys as escape sequences. Line input and
  // echo stay as found: they shape what ReadConsole returns, never the key
  // events read here, and a zudu.exe killed leaves the interpreter's next
  // line read as it was, whether or not the guard is quicker than it.
  constexpr DWORD off =
      ENABLE_PROCESSED_INPUT | ENABLE_QUICK_EDIT_MODE | ENABLE_VIRTUAL_TERMINAL_INPUT;
  // ENABLE_EXTENDED_FLAGS makes the quick-edit bit count; window events wake
  // the wait for input when the window changes size.
  SetConsoleMode(input_, (inputModeFound_ & ~off) | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT |
                             ENABLE_EXTENDED_FLAGS);
}

void WindowsConsole::restoreInputMode() {
  if (inputModeKnown_) SetConsoleMode(input_, inputModeFound_ | ENABLE_EXTENDED_FLAGS);
}

// Output.

SMALL_RECT WindowsConsole::window() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output_, &info)) return pcScreen;
  return info.srWindow;
}

int16_t WindowsConsole::rowCount() {
  const SMALL_RECT area = window();
  return static_cast<int16_t>(area.Bottom >= area.Top ? area.Bottom - area.Top + 1 : 1);
}

int16_t WindowsConsole::columnCount() {
  const SMALL_RECT area = window();
  return static_cast<int16_t>(area.Right >= area.Left ? area.Right - area.Left + 1 : 1);
}

bool WindowsConsole::sizeChanged() {
  const int16_t rows = rowCount();
  const int16_t columns = columnCount();
  if (rows == toldRows_ && columns == toldColumns_) return false;
  toldRows_ = rows;
  toldColumns_ = columns;
  const bool inStep = teletype_.cursorOnScreen();
  followWindow();
  // A console that wraps its text anew at the new width carries its cursor
  // along with the text; the decoy's, when it stood on the window, goes
  // with it.
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (inStep && GetConsoleScreenBufferInfo(output_, &info)) {
    teletype_.locate(static_cast<int16_t>(info.dwCursorPosition.Y - info.srWindow.Top),
                     static_cast<int16_t>(info.dwCursorPosition.X - info.srWindow.Left));
  }
  return true;
}

void WindowsConsole::followWindow() {
  window_ = window();
  teletype_.resize(static_cast<int16_t>(window_.Bottom - window_.Top + 1),
                   static_cast<int16_t>(window_.Right - window_.Left + 1));
}

void WindowsConsole::blank(int row, int fromColumn) {
  const auto count = static_cast<DWORD>(window_.Right - window_.Left + 1 - fromColumn);
  DWORD written = 0;
  FillConsoleOutputCharacterW(output_, L' ', count, cell(window_, row, fromColumn), &written);
  FillConsoleOutputAttribute(output_, attribute_, count, cell(window_, row, fromColumn), &written);
}

void WindowsConsole::putCell(int16_t row, int16_t column, uint8_t character) {
  CHAR_INFO glyph;
  glyph.Char.UnicodeChar = static_cast<WCHAR>(codePointForPcCharacter(character));
  glyph.Attributes = attribute_;
  const COORD place = cell(window_, row, column);
  SMALL_RECT target = {place.X, place.Y, place.X, place.Y};
  WriteConsoleOutputW(output_, &glyph, {1, 1}, {0, 0}, &target);
}

void WindowsConsole::scrollUp() {
  // The window's rows below its top move up to its top, and its last row is
  // blanked: the scroll-back above stays as it was and the row leaving the
  // window is lost, as on the PC's screen. Moving the whole window one row
  // up instead would need a row above it, which a window at the top of the
  // buffer lacks (Wine refuses it).
  if (window_.Bottom > window_.Top) {
    const SMALL_RECT below = {window_.Left, static_cast<SHORT>(window_.Top + 1), window_.Right,
                              window_.Bottom};
    CHAR_INFO fill;
    fill.Char.UnicodeChar = L' ';
    fill.Attributes = attribute_;
    ScrollConsoleScreenBufferW(output_, &below, &window_, {window_.Left, window_.Top}, &fill);
  }
  blank(window_.Bottom - window_.Top, 0);
}

void WindowsConsole::moveCursor(int16_t, int16_t) {
  showCursor();
}

void WindowsConsole::showCursor() {
  const bool onWindow = teletype_.cursorOnScreen();
  // A cursor placed on the console off its window would scroll the window
  // to it; it is hidden instead, as the PC hides one off its screen.
  const bool visible = cursorWanted_ && onWindow && cursorShape_.bVisible != FALSE;
  if (visible != cursorShown_) {
    CONSOLE_CURSOR_INFO shape = cursorShape_;
    shape.bVisible = visible ? TRUE : FALSE;
    SetConsoleCursorInfo(output_, &shape);
    cursorShown_ = visible;
  }
  if (onWindow)
    SetConsoleCursorPosition(output_, cell(window_, teletype_.row(), teletype_.column()));
}

void WindowsConsole::printText(const Text& text) {
  followWindow();
  teletype_.print(text.data(), text.length(), *this);
}

void WindowsConsole::printNewLine() {
  printText("\r\n");
}

void WindowsConsole::locate(int16_t row, int16_t column) {
  followWindow();
  teletype_.locate(row, column);
  showCursor();
}

void WindowsConsole::clearToLineEnd() {
  followWindow();
  if (teletype_.cursorOnScreen()) blank(teletype_.row(), teletype_.column());
  showCursor();
}

void WindowsConsole::clearScreen() {
  followWindow();
  // From the last row up: Wine's console on a terminal takes the terminal's
  // cursor to stand at its window's top left, wherever it is, and reaches
  // that corner by a relative move unless an absolute one came first; row 0
  // cleared first would be cleared on the cursor's row and left as it was.
  for (int row = window_.Bottom - window_.Top; row >= 0; --row) blank(row, 0);
  teletype_.locate(0, 0);
  showCursor();
}

void WindowsConsole::setCursorVisible(bool visible) {
  followWindow();
  cursorWanted_ = visible;
  showCursor();
}

void WindowsConsole::handCursorOver() {
  followWindow();
  showCursor();
}

void WindowsConsole::adoptCursorAfterChild() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(output_, &info)) {
    teletype_.locate(static_cast<int16_t>(info.dwCursorPosition.Y - info.srWindow.Top),
                     static_cast<int16_t>(info.dwCursorPosition.X - info.srWindow.Left));
  }
  // The child may have shown or shaped the cursor its own way.
  CONSOLE_CURSOR_INFO shape = cursorShape_;
  shape.bVisible = cursorShown_ ? TRUE : FALSE;
  SetConsoleCursorInfo(output_, &shape);
  followWindow();
  showCursor();
}

// Input.

void WindowsConsole::handleInputRecord(const INPUT_RECORD& record) {
  if (record.EventType == KEY_EVENT) {
    const Key key = keyForKeyEvent(record.Event.KeyEvent);
    if (key.isEmpty()) return;
    const WORD repeats = record.Event.KeyEvent.wRepeatCount > 0 ? record.Event.KeyEvent.wRepeatCount
                                                                : static_cast<WORD>(1);
    for (WORD count = 0; count < repeats && keys_.size() < keyBufferLimit; ++count)
      keys_.push_back(key);
    return;
  }
  if (record.EventType == MOUSE_EVENT) {
    MouseReport report;
    if (!mouseReportFor(record.Event.MouseEvent, window(), report)) return;
    followWindowSize();
    mouse_.report(report.row, report.column, report.buttons);
  }
}

void WindowsConsole::followWindowSize() {
  const int16_t rows = rowCount();
  const int16_t columns = columnCount();
  if (rows == trackedRows_ && columns == trackedColumns_) return;
  trackedRows_ = rows;
  trackedColumns_ = columns;
  mouse_.resize(rows, columns);
}

void WindowsConsole::pumpInput(bool draining) {
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) return;
    // While the keys are kept, no more events are read than there is room
    // for keys: the rest wait in the console's own buffer.
    DWORD room = eventsPerRead;
    if (!draining) {
      if (keys_.size() >= keyBufferLimit) return;
      room = static_cast<DWORD>(keyBufferLimit - keys_.size());
    }
    INPUT_RECORD records[eventsPerRead];
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records, waiting < room ? waiting : room, &got) || got == 0)
      return;
    for (DWORD index = 0; index < got; ++index) handleInputRecord(records[index]);
  }
}

Key WindowsConsole::pollKey() {
  if (keys_.empty()) pumpInput(false);
  if (keys_.empty()) return Key();
  const Key key = keys_.front();
  keys_.pop_front();
  mouse_.keyDelivered();
  return key;
}

void WindowsConsole::waitForInput() {
  if (!keys_.empty()) return;
  // The input handle is signalled while any event waits in the console.
  WaitForSingleObject(input_, INFINITE);
}

void WindowsConsole::playTone(uint16_t durationMs, uint16_t frequencyHz) {
  if (durationMs == 0) return;
  const DWORD length = toneMilliseconds(durationMs);
  // Beep blocks for the tone's length, as the PC's speaker loop does; where
  // it cannot sound (no speaker, a pitch out of its range) the wait is kept.
  if (!Beep(frequencyHz, length)) Sleep(length);
  // Drain what was typed meanwhile: the first keys are kept, the rest lost.
  // Anything else would be a bigger keyboard buffer than the PC's.
  pumpInput(true);
}

int16_t WindowsConsole::mouseX() {
  pumpInput(false);
  followWindowSize();
  return mouse_.x();
}

int16_t WindowsConsole::mouseY() {
  pumpInput(false);
  followWindowSize();
  return mouse_.y();
}

uint16_t WindowsConsole::mouseButtons() {
  pumpInput(false);
  return mouse_.buttonsSinceLastRead();
}

}  // namespace zudu
