/*
 * Holds the screen, the waiting keys and the pointer between the page's calls and the shell's. The
 * page's keys enter a ring through keyPressed and leave it through pollKey. Printed text goes to
 * the teletype, which is given this object as the screen to write on. Waits and tones are passed
 * on to the page.
 */
#include "platform/web/web_console.h"

#include "pc/pc_clock.h"

namespace zudu::web {

// The page's side of the waits: each returns to the page, which calls the
// module again once input has come or the tone has ended.
extern "C" {
__attribute__((import_module("env"), import_name("waitForInput"))) void pageWaitForInput();
__attribute__((import_module("env"), import_name("playTone"))) void pagePlayTone(
    uint32_t lengthMs, uint32_t frequencyHz);
}

void WebConsole::keyPressed(Key key) {
  // Equal head and tail mean an empty ring, so a key that would make them equal is dropped: with
  // head 0 and tail 15, next is 0.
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

void WebConsole::scrollUp() {
  // Going forward, each cell is read before it is overwritten.
  for (int cell = 0; cell < (screenRows - 1) * screenColumns; ++cell) {
    cells_[cell] = cells_[cell + screenColumns];
  }
  for (int16_t column = 0; column < screenColumns; ++column) at(screenRows - 1, column) = ' ';
}

void WebConsole::printText(const Text& text) {
  teletype_.print(text.data(), text.length(), *this);
}

void WebConsole::printNewLine() {
  printText("\r\n");
}

void WebConsole::locate(int16_t row, int16_t column) {
  teletype_.locate(row, column);
}

void WebConsole::clearToLineEnd() {
  // at() checks no bounds, so a cursor off the screen must stop here.
  if (!teletype_.cursorOnScreen()) return;
  for (int16_t column = teletype_.column(); column < screenColumns; ++column) {
    at(teletype_.row(), column) = ' ';
  }
}

void WebConsole::clearScreen() {
  for (uint8_t& cell : cells_) cell = ' ';
  teletype_.locate(0, 0);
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
  // A tone of no length never leaves for the page.
  if (durationMs == 0) return;
  pagePlayTone(toneMilliseconds(durationMs), frequencyHz);
}

}  // namespace zudu::web
