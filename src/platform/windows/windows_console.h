// The PC's text console over the Win32 console API, on the visible window of
// the console's screen buffer: the rows above it (the scroll-back) are never
// written, and scrolling at the window's last row scrolls the window alone.
// The decoy's cursor is the teletype's (pc/teletype.h), moved by the PC's
// rules; the console shows it wherever it stands on the window.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <deque>

#include "pc/mouse_tracker.h"
#include "pc/teletype.h"
#include "platform/windows/console_input.h"
#include "shell/console.h"

namespace zudu {

class WindowsConsole final : public Console, private TeletypeScreen {
 public:
  // input and output are the console's input buffer and screen buffer.
  WindowsConsole(HANDLE input, HANDLE output);

  // Adopts the console as it is: the window, the cursor's place and shape,
  // the attribute of its text; and takes its input over (see
  // enterInputMode). Keys typed before are kept.
  void start();
  // Keys as they are pressed, Ctrl-C as the character 3, mouse events on,
  // quick-edit off (a click would otherwise select text and hold up all
  // output until the selection ends). Again after a child has run, which
  // may leave the console its own way.
  void enterInputMode();
  // The input mode as it was found.
  void restoreInputMode();

  int16_t rowCount() override;
  int16_t columnCount() override;
  bool sizeChanged() override;
  void printText(const Text& text) override;
  void printNewLine() override;
  void locate(int16_t row, int16_t column) override;
  int16_t cursorRow() override { return teletype_.row(); }
  int16_t cursorColumn() override { return teletype_.column(); }
  void clearToLineEnd() override;
  void clearScreen() override;
  void setCursorVisible(bool visible) override;
  Key pollKey() override;
  void waitForInput() override;
  void playTone(uint16_t durationMs, uint16_t frequencyHz) override;
  int16_t mouseX() override;
  int16_t mouseY() override;
  uint16_t mouseButtons() override;

  // For the DOS services: puts the console's cursor where the decoy's stands,
  // so that a child writing to the console writes there.
  void handCursorOver();
  // Takes the console's cursor back as the decoy's after a child wrote.
  void adoptCursorAfterChild();

 private:
  // The visible window as it is now.
  SMALL_RECT window();
  // The window as it is now, which the teletype then writes on.
  void followWindow();
  void blank(int row, int fromColumn);
  // The teletype's screen: cells, the scroll and the cursor on window_.
  void putCell(int16_t row, int16_t column, uint8_t character) override;
  void scrollUp() override;
  void moveCursor(int16_t row, int16_t column) override;
  // The console's cursor where the decoy's is, hidden while that is off the
  // window.
  void showCursor();

  // Reads the input events waiting: only as many as the keyboard buffer
  // has room for, or, `draining`, all of them, the keys past the buffer's
  // room lost.
  void pumpInput(bool draining);
  void handleInputRecord(const INPUT_RECORD& record);
  // Tells the mouse tracker of a change of the window's size.
  void followWindowSize();

  HANDLE input_;
  HANDLE output_;
  DWORD inputModeFound_ = 0;
  bool inputModeKnown_ = false;
  // The attribute the console wrote text in at start-up: the PC's 07h.
  WORD attribute_ = 0x07;
  CONSOLE_CURSOR_INFO cursorShape_ = {25, TRUE};
  bool cursorWanted_ = true;
  bool cursorShown_ = true;

  // The decoy's cursor on the window; it may stand off it (the blanker parks
  // it below the last row). window_ is the window an operation writes on.
  Teletype teletype_{screenRows, screenColumns};
  SMALL_RECT window_ = {0, 0, screenColumns - 1, screenRows - 1};

  std::deque<Key> keys_;

  // The mouse driver made from the console's mouse events, at the window's
  // size as last seen.
  MouseTracker mouse_{screenRows, screenColumns};
  int16_t trackedRows_ = screenRows;
  int16_t trackedColumns_ = screenColumns;
  // The window's size as the shell last learnt it.
  int16_t toldRows_ = screenRows;
  int16_t toldColumns_ = screenColumns;
};

}  // namespace zudu
