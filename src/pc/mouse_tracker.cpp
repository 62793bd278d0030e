#include "pc/mouse_tracker.h"

#include "shell/console.h"

namespace zudu {

namespace {

// Keeps a position that runs far off the grid (a pointer dragged across a
// huge terminal) within 16 bits.
constexpr int farthestPosition = 30000;

int16_t asWord(int value) {
  if (value > farthestPosition) return farthestPosition;
  if (value < -farthestPosition) return -farthestPosition;
  return static_cast<int16_t>(value);
}

int atLeastOne(int value) {
  return value > 0 ? value : 1;
}

}  // namespace

int MouseTracker::Axis::current(bool cellKnown) const {
  if (!cellKnown) return position;
  // Truncated as a whole, not cell by cell: three columns of 80 are 38
  // units, never 39.
  return position + (cell - anchorCell) * gridSize / cells;
}

void MouseTracker::Axis::anchorHere(bool cellKnown) {
  position = current(cellKnown);
  anchorCell = cell;
}

void MouseTracker::Axis::anchorAtTruePlace() {
  // A pointer beyond a screen that has shrunk stands at its last cell.
  const int onScreen = cell < cells ? cell : cells - 1;
  position = onScreen * gridSize / cells;
  anchorCell = cell;
}

MouseTracker::MouseTracker(int rows, int columns)
    : horizontal_{atLeastOne(columns), mouseGridWidth},
      vertical_{atLeastOne(rows), mouseGridHeight} {}

void MouseTracker::report(int row, int column, uint16_t buttonsHeld) {
  horizontal_.cell = column;
  vertical_.cell = row;
  if (!cellKnown_) {
    // The first sight of the pointer: where it is, not how far it went.
    horizontal_.anchorCell = column;
    vertical_.anchorCell = row;
    cellKnown_ = true;
  }
  pressed_ = static_cast<uint16_t>(pressed_ | (buttonsHeld & ~held_));
  held_ = buttonsHeld;
}

void MouseTracker::resize(int rows, int columns) {
  horizontal_.anchorHere(cellKnown_);
  vertical_.anchorHere(cellKnown_);
  horizontal_.cells = atLeastOne(columns);
  vertical_.cells = atLeastOne(rows);
}

void MouseTracker::forgetCell() {
  horizontal_.anchorHere(cellKnown_);
  vertical_.anchorHere(cellKnown_);
  cellKnown_ = false;
}

void MouseTracker::keyDelivered() {
  pressed_ = 0;
  if (!cellKnown_) return;
  horizontal_.anchorAtTruePlace();
  vertical_.anchorAtTruePlace();
}

int16_t MouseTracker::x() const {
  return asWord(horizontal_.current(cellKnown_));
}

int16_t MouseTracker::y() const {
  return asWord(vertical_.current(cellKnown_));
}

uint16_t MouseTracker::buttonsSinceLastRead() {
  const auto buttons = static_cast<uint16_t>(held_ | pressed_);
  pressed_ = 0;
  return buttons;
}

}  // namespace zudu
