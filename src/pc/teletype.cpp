#include "pc/teletype.h"

namespace zudu {

namespace {

constexpr uint8_t bellCode = 7;
constexpr uint8_t backspace = 8;
constexpr uint8_t lineFeed = 10;
constexpr uint8_t carriageReturn = 13;

}  // namespace

void Teletype::put(uint8_t character, TeletypeScreen& screen) {
  if (!cursorOnScreen() || character == bellCode) return;
  if (character == backspace) {
    if (column_ > 0) --column_;
    return;
  }
  if (character == carriageReturn) {
    column_ = 0;
    return;
  }
  if (character != lineFeed) {
    screen.putCell(row_, column_, character);
    if (++column_ < columns_) return;
    column_ = 0;
  }
  // One row down, or the screen up from the last row.
  if (row_ + 1 < rows_) {
    ++row_;
  } else {
    screen.scrollUp();
  }
}

void Teletype::print(const char* bytes, size_t count, TeletypeScreen& screen) {
  for (size_t index = 0; index < count; ++index) put(static_cast<uint8_t>(bytes[index]), screen);
  screen.moveCursor(row_, column_);
}

}  // namespace zudu
