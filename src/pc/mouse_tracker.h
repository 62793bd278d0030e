// The PC's mouse driver made from what a terminal (or a console window)
// tells of its pointer: a cell when the pointer moves or a button changes,
// never where it rests. The driver's answers follow these rules:
//
// - The grid position changes only when the pointer really moves. Until the
//   first report its place is unknown, and the position stays what it was;
//   that report only fixes the cell the position stands for (the anchor),
//   and later reports move the position by the cells travelled from there,
//   1024 / columns units a column and 768 / rows a row.
// - A change of the screen's size moves nothing: the resting pointer keeps
//   its position, and the cells travelled from then on count at the new size.
// - A key handed to the program ends whatever was being watched: presses
//   made before it are forgotten, and the position is brought back to the
//   pointer's true place on the grid (when that is known), so between two
//   keys the position moves only with the pointer and otherwise stays on
//   the 1024 by 768 grid.
// - The buttons are those held now, plus any pressed since the last look or
//   the last key: a click that comes and goes between two looks counts.
#pragma once

#include <stdint.h>

namespace zudu {

class MouseTracker {
 public:
  MouseTracker(int rows, int columns);

  // A report: the pointer's cell, counted from 0 at the top left, and the
  // bit mask of the buttons held after it.
  void report(int row, int column, uint16_t buttonsHeld);
  // The screen is now rows by columns (each at least 1).
  void resize(int rows, int columns);
  // The pointer may have moved unseen (reports were off for a while): its
  // cell is unknown again until the next report.
  void forgetCell();
  // A key went to the program.
  void keyDelivered();

  int16_t x() const;
  int16_t y() const;
  // The buttons held, and those pressed since the last call or key.
  uint16_t buttonsSinceLastRead();

 private:
  // One axis: a position on the grid and the cell it stands for.
  struct Axis {
    int cells;           // the screen's size on this axis
    int gridSize;        // 1024 or 768
    int position = 0;    // on the grid, at the anchor cell
    int anchorCell = 0;  // the cell the position stands for
    int cell = 0;        // the last cell reported

    int current(bool cellKnown) const;
    void anchorHere(bool cellKnown);
    void anchorAtTruePlace();
  };

  Axis horizontal_;
  Axis vertical_;
  bool cellKnown_ = false;
  uint16_t held_ = 0;
  uint16_t pressed_ = 0;
};

}  // namespace zudu
