#include "platform/web/web_console.h"

namespace zudu::web {

namespace {

// One tick of the PC's clock, in microseconds.
constexpr uint32_t clockTickMicroseconds = 54925;

}  // namespace

// The page's side of the waits: each returns to the page, which calls the
// module again once input has come or the tone has ended.
extern "C" {
__attribute__((import_module("env"), import_name("waitForInput"))) void pageWaitForInput();
__attribute__((import_module("env"), import_name("playTone"))) void pagePlayTone(
    uint32_t lengthMs, uint32_t frequencyHz);
}

void WebConsole::keyPressed(Key key) {
  const int next = (keyTail_ + 1) % keyBufferSize;
  if (key.isEmpty() || next == keyHead_) return;
  keys_[keyTail_] = key;
  keyTail_ = next;
}

void WebConsole::pointerAt(int16_t x, int16_t y, uint16_t buttons) {
  mouse_.report(y, x, buttons);
}

void WebConsole::pointerLeft() {
  mouse_.forgetCell();
}

bool WebConsole::cursorOnScreen() const {
  return cursorRow_ >= 0 && cursorRow_ < screenRows && cursorColumn_ >= 0 &&
         cursorColumn_ < screenColumns;
}

// The BIOS teletype (INT 10h 0Eh) for one character.
void WebConsole::printCharacter(uint8_t character) {
  // Off the screen (the blanker parks the cursor there) nothing shows and
  // the cursor stays put.
  if (!cursorOnScreen()) return;
  switch (character) {
    case 7:  // BEL sounds; it is no glyph
      return;
    case 8:
      if (cursorColumn_ > 0) --cursorColumn_;
      return;
    case 13:
      cursorColumn_ = 0;
      return;
    case 10:
      break;
    default:
      at(cursorRow_, cursorColumn_) = character;
      if (++cursorColumn_ < screenColumns) return;
      cursorColumn_ = 0;
      break;
  }
  if (++cursorRow_ < screenRows) return;
  cursorRow_ = screenRows - 1;
  for (int cell = 0; cell < (screenRows - 1) * screenColumns; ++cell) {
    cells_[cell] = cells_[cell + screenColumns];
  }
  for (int16_t column = 0; column < screenColumns; ++column) at(cursorRow_, column) = ' ';
}

void WebConsole::printText(const Text& text) {
  for (uint16_t i = 0; i < text.length(); ++i) printCharacter(text[i]);
}

void WebConsole::printNewLine() {
  printText("\r\n");
}

void WebConsole::locate(int16_t row, int16_t column) {
  cursorRow_ = row;
  cursorColumn_ = column;
}

void WebConsole::clearToLineEnd() {
  if (!cursorOnScreen()) return;
  for (int16_t column = cursorColumn_; column < screenColumns; ++column)
    at(cursorRow_, column) = ' ';
}

void WebConsole::clearScreen() {
  for (uint8_t& cell : cells_) cell = ' ';
  cursorRow_ = 0;
  cursorColumn_ = 0;
}

Key WebConsole::pollKey() {
  if (keyHead_ == keyTail_) return Key();
  const Key key = keys_[keyHead_];
  keyHead_ = (keyHead_ + 1) % keyBufferSize;
  mouse_.keyDelivered();
  return key;
}

void WebConsole::waitForInput() {
  pageWaitForInput();
}

void WebConsole::playTone(uint16_t durationMs, uint16_t frequencyHz) {
  if (durationMs == 0) return;
  const uint32_t ticks = durationMs / 55 + 1;
  pagePlayTone(ticks * clockTickMicroseconds / 1000, frequencyHz);
}

}  // namespace zudu::web
