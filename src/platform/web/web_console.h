// The PC's text console in a web page: an 80 by 25 screen of cells in this
// module's memory that the page draws whenever the shell waits, keys and
// the pointer handed in by the page, and the waits and the tone done by the
// page (the module unwinds to it and is rewound when they end).
#pragma once

#include <stdint.h>

#include "pc/mouse_tracker.h"
#include "pc/teletype.h"
#include "shell/console.h"

namespace zudu::web {

class WebConsole final : public Console, private TeletypeScreen {
 public:
  // The pointer is reported in grid units, one a "cell" of the tracker, so
  // the position is the pointer's own, not rounded to a character cell.
  WebConsole() : teletype_(screenRows, screenColumns), mouse_(mouseGridHeight, mouseGridWidth) {}

  // --- From the page ---
  // A key pressed; dropped when the buffer is full, as the BIOS drops it.
  void keyPressed(Key key);
  // The pointer at x, y on the grid, with those buttons held.
  void pointerAt(int16_t x, int16_t y, uint16_t buttons);
  // The pointer left the page: where it comes back is unknown.
  void pointerLeft();
  // The screen's characters, row after row, for the page to draw.
  const uint8_t* cells() const { return cells_; }
  bool cursorShown() const { return cursorVisible_; }
  int keysWaiting() const { return (keyTail_ - keyHead_ + keyBufferSize) % keyBufferSize; }

  // --- Console ---
  int16_t rowCount() override { return screenRows; }
  int16_t columnCount() override { return screenColumns; }
  // The page's screen is always the PC's 80 by 25.
  bool sizeChanged() override { return false; }
  void printText(const Text& text) override;
  void printNewLine() override;
  void locate(int16_t row, int16_t column) override;
  int16_t cursorRow() override { return teletype_.row(); }
  int16_t cursorColumn() override { return teletype_.column(); }
  void clearToLineEnd() override;
  void clearScreen() override;
  void setCursorVisible(bool visible) override { cursorVisible_ = visible; }
  Key pollKey() override;
  void waitForInput() override;
  void playTone(uint16_t durationMs, uint16_t frequencyHz) override;
  int16_t mouseX() override { return mouse_.x(); }
  int16_t mouseY() override { return mouse_.y(); }
  uint16_t mouseButtons() override { return mouse_.buttonsSinceLastRead(); }

 private:
  // The BIOS keeps 15 keys; one slot of the ring stays empty.
  static constexpr int keyBufferSize = 16;

  // The screen the teletype writes on; the page shows the cursor where
  // the teletype keeps it.
  void putCell(int16_t row, int16_t column, uint8_t character) override {
    at(row, column) = character;
  }
  void scrollUp() override;
  void moveCursor(int16_t /*row*/, int16_t /*column*/) override {}
  uint8_t& at(int16_t row, int16_t column) { return cells_[row * screenColumns + column]; }

  uint8_t cells_[screenRows * screenColumns] = {};
  Teletype teletype_;
  bool cursorVisible_ = true;
  Key keys_[keyBufferSize] = {};
  int keyHead_ = 0;
  int keyTail_ = 0;
  MouseTracker mouse_;
};

}  // namespace zudu::web
