// The text console of a real PC: BIOS video (INT 10h), DOS direct console
// input (INT 21h), the mouse driver (INT 33h) and the speaker on timer
// channel 2.
#pragma once

#include <stdint.h>

#include "shell/console.h"

namespace zudu::dos {

class BiosConsole final : public Console {
 public:
  // Adopts the screen as it is: records its size, the display page shown
  // and the cursor shape, and resets the mouse driver, whose pointer then
  // stays hidden.
  void start();

  int16_t rowCount() override;
  int16_t columnCount() override;
  // The text mode keeps its size while the program runs.
  bool sizeChanged() override { return false; }
  void printText(const Text& text) override;
  void printNewLine() override;
  void locate(int16_t row, int16_t column) override;
  int16_t cursorRow() override;
  int16_t cursorColumn() override;
  void clearToLineEnd() override;
  void clearScreen() override;
  void setCursorVisible(bool visible) override;
  Key pollKey() override;
  void waitForInput() override;
  void playTone(uint16_t durationMs, uint16_t frequencyHz) override;
  int16_t mouseX() override;
  int16_t mouseY() override;
  uint16_t mouseButtons() override;

 private:
  uint16_t cursorShape_ = 0;
  bool mousePresent_ = false;
};

}  // namespace zudu::dos
