// The mouse driver made from pointer reports: where the grid position stands
// after reports, resizes, keys and gaps in the reports, and which buttons a
// look sees.
#include "pc/mouse_tracker.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/console.h"

namespace zudu {
namespace {

// One call on the tracker. Row and column are the pointer's cell in a report but the new screen
// size in a resize; the other two kinds leave them unused.
struct Step {
  enum class Kind { report, resize, forget, key };
  Kind kind;
  int row = 0;
  int column = 0;
  uint16_t buttons = 0;
};

// Without the last argument the report says that no button is down, which is how the cases release
// one.
Step at(int row, int column, uint16_t buttons = 0) {
  return {Step::Kind::report, row, column, buttons};
}
Step resize(int rows, int columns) {
  return {Step::Kind::resize, rows, columns};
}
const Step forget = {Step::Kind::forget};
const Step key = {Step::Kind::key};

// The expected x and y are units of a 1024 by 768 grid, not cells, and may be negative.
struct TrackerCase {
  const char* name;
  std::vector<Step> steps;
  int x;
  int y;
  // The buttons of two looks in a row.
  uint16_t firstLook;
  // A second look tells a click from a held button: the click is gone after one look, the held
  // button is still there.
  uint16_t secondLook;
};

// Fractions are dropped towards zero, so three columns back are -38, not -39. Each screen size is
// rounded apart: three columns of 12.8 give 38 and five of 5.12 give 25, in all 63 where the exact
// sum is 64. A key sets the position from the cell itself: column 40 is 512 and row 12, at 368.64,
// is 368. On the shrunk screen column 70 counts as 59, the last of 60.
TEST(MouseTracker, MovesOnlyWithThePointer) {
  // 80 by 25 unless resized: a column is 12.8 units, a row 30.72; cell 3,3
  // is at 38,92.
  const std::vector<TrackerCase> cases = {
      {"nothing reported: at rest at 0,0", {}, 0, 0, 0, 0},
      {"the first report is no move", {at(12, 40)}, 0, 0, 0, 0},
      {"three columns on", {at(12, 40), at(12, 43)}, 38, 0, 0, 0},
      {"four columns on", {at(12, 40), at(12, 44)}, 51, 0, 0, 0},
      {"three columns back", {at(12, 40), at(12, 37)}, -38, 0, 0, 0},
      {"one row down", {at(12, 40), at(13, 40)}, 0, 30, 0, 0},
      {"two rows up", {at(12, 40), at(10, 40)}, 0, -61, 0, 0},
      {"a key puts it at its true place", {at(12, 40), key}, 512, 368, 0, 0},
      {"after a key the moves count from there", {at(12, 40), key, at(12, 44)}, 563, 368, 0, 0},
      {"a key before any report changes nothing", {key, at(12, 40)}, 0, 0, 0, 0},
      {"a resize keeps the resting pointer's place",
       {at(12, 40), key, resize(20, 60)},
       512,
       368,
       0,
       0},
      {"after a resize a column counts at the new size",
       {at(12, 40), key, resize(20, 60), at(13, 43)},
       563,
       368 + 38,
       0,
       0},
      {"a resize mid-move keeps what was travelled",
       {at(12, 40), at(12, 43), resize(60, 200), at(12, 48)},
       38 + 25,
       0,
       0,
       0},
      {"a resize before any report moves nothing", {resize(60, 200), at(30, 100)}, 0, 0, 0, 0},
      {"a pointer left beyond a shrunk screen is at its edge",
       {at(24, 70), resize(20, 60), key},
       59 * 1024 / 60,
       19 * 768 / 20,
       0,
       0},
      {"after a gap in the reports the next one is no move",
       {at(12, 40), key, forget, at(20, 70)},
       512,
       368,
       0,
       0},
      {"moves after the gap count from that report",
       {at(12, 40), key, forget, at(20, 70), at(20, 66)},
       512 - 51,
       368,
       0,
       0},
      {"far beyond the grid stays within 16 bits",
       {resize(1, 1), at(0, 0), at(9999, 9999)},
       30000,
       30000,
       0,
       0},

      {"a button held", {at(3, 3, leftButton)}, 0, 0, leftButton, leftButton},
      {"a click between two looks counts once",
       {at(3, 3, rightButton), at(3, 3)},
       0,
       0,
       rightButton,
       0},
      {"a click before a key never counts", {at(3, 3, leftButton), at(3, 3), key}, 38, 92, 0, 0},
      {"a button held through a key counts",
       {at(3, 3, middleButton), key},
       38,
       92,
       middleButton,
       middleButton},
      {"a click after a key counts", {key, at(3, 3, leftButton), at(3, 3)}, 0, 0, leftButton, 0},
      {"a press while another is held",
       {at(3, 3, leftButton), key, at(3, 3, leftButton | rightButton), at(3, 3, leftButton)},
       38,
       92,
       leftButton | rightButton,
       leftButton},
  };
  for (const TrackerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own tracker, since position, last cell and buttons carry over from step
    // to step.
    MouseTracker tracker(25, 80);
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::Kind::report:
          tracker.report(step.row, step.column, step.buttons);
          break;
        case Step::Kind::resize:
          tracker.resize(step.row, step.column);
          break;
        case Step::Kind::forget:
          // The position stays, but the next report only sets the cell that later moves are
          // measured from.
          tracker.forgetCell();
          break;
        case Step::Kind::key:
          // Besides placing the pointer, a key discards clicks that are already over; a button
          // still down goes on counting.
          tracker.keyDelivered();
          break;
      }
    }
    EXPECT_EQ(tracker.x(), c.x);
    EXPECT_EQ(tracker.y(), c.y);
    EXPECT_EQ(tracker.buttonsSinceLastRead(), c.firstLook);
    // The same call again on purpose: each read uses up the finished clicks, so the order of these
    // two checks matters and an extra read before them would break the click cases.
    EXPECT_EQ(tracker.buttonsSinceLastRead(), c.secondLook);
  }
}

}  // namespace
}  // namespace zudu
