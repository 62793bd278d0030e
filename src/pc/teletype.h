// The PC's writing rules, as the BIOS teletype keeps them, written once for
// every console: where a character written at the cursor lands, where the
// cursor goes next and when the screen scrolls. A console keeps a Teletype
// for its cursor and lends it a TeletypeScreen that only puts cells, scrolls
// and moves a cursor as told.
//
// - A character other than BS, LF, CR and BEL is shown at the cursor; the
//   cursor moves one column on, and from the last column to column 0 of the
//   next row at once.
// - BS moves one column left, never past column 0, and erases nothing; CR
//   goes to column 0; LF goes one row down, the column kept. BEL shows
//   nothing and moves nothing (the PC sounds it; a console may too).
// - Moving down from the last row scrolls the screen up one row instead.
// - At a cursor outside the screen (the blanker parks it below the last row)
//   nothing at all changes: no cell, no scroll, and the cursor stays put, so
//   a parked cursor stays parked until the next locate.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace zudu {

// What a console's screen does for the teletype. Rows and columns are
// counted from 0 at the top left.
class TeletypeScreen {
 public:
  // Shows the character in the cell, in attribute 07h; the cell is always
  // on the screen.
  virtual void putCell(int16_t row, int16_t column, uint8_t character) = 0;
  // Moves every row up one: the top row is lost, the last one is blank.
  virtual void scrollUp() = 0;
  // The cursor now stands here, possibly outside the screen (a console
  // shows none there).
  virtual void moveCursor(int16_t row, int16_t column) = 0;

 protected:
  ~TeletypeScreen() = default;
};

class Teletype {
 public:
  constexpr Teletype(int16_t rows, int16_t columns) : rows_(rows), columns_(columns) {}

  int16_t rowCount() const { return rows_; }
  int16_t columnCount() const { return columns_; }
  // The screen is now rows by columns (each at least 1); the cursor stays.
  void resize(int16_t rows, int16_t columns) {
    rows_ = rows;
    columns_ = columns;
  }

  int16_t row() const { return row_; }
  int16_t column() const { return column_; }
  bool cursorOnScreen() const {
    // A negative row or column is a large unsigned one: one test each.
    return static_cast<uint16_t>(row_) < static_cast<uint16_t>(rows_) &&
           static_cast<uint16_t>(column_) < static_cast<uint16_t>(columns_);
  }
  // Sets the cursor with no range test; the screen is not told (the console
  // moves its own cursor, or has seen it moved).
  void locate(int16_t row, int16_t column) {
    row_ = row;
    column_ = column;
  }

  // Writes the bytes at the cursor by the rules above, then tells the
  // screen where the cursor ends.
  void print(const char* bytes, size_t count, TeletypeScreen& screen);

 private:
  void put(uint8_t character, TeletypeScreen& screen);

  int16_t rows_;
  int16_t columns_;
  int16_t row_ = 0;
  int16_t column_ = 0;
};

}  // namespace zudu
