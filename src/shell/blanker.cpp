// The screen blanker: black until a key, a button or a real mouse move.
#include "shell/decoy.h"

namespace zudu {
namespace {

// Mouse grid units the pointer must travel, more than this, from where it
// stood at blanking: a nudge of the desk does not wake the screen.
constexpr int wakeDistance = 40;

// Columns past the last one where the blanked screen parks the cursor, on
// the row below the last: off the screen, where no cursor shows (row 25,
// column 85 on 80 by 25).
constexpr int16_t parkedColumnsPastTheEdge = 5;

}  // namespace

void blankScreen(Decoy& decoy) {
  Console& console = decoy.console;
  console.setCursorVisible(false);
  console.clearScreen();
  console.locate(console.rowCount(),
                 static_cast<int16_t>(console.columnCount() + parkedColumnsPastTheEdge));

  const int refX = console.mouseX();
  const int refY = console.mouseY();
  for (;;) {
    // Every pass polls the key and reads the mouse, whichever wakes it.
    const bool keyPressed = !console.pollKey().isEmpty();
    const bool buttonDown = console.mouseButtons() != 0;
    const int x = console.mouseX();
    const int y = console.mouseY();
    const bool moved = x > refX + wakeDistance || x < refX - wakeDistance ||
                       y > refY + wakeDistance || y < refY - wakeDistance;
    if (keyPressed || buttonDown || moved) break;
    console.waitForInput();
  }

  console.setCursorVisible(true);
  console.locate(1, 0);
  if (decoy.underWindows == 1) {
    console.locate(0, 0);
    decoy.dos.runShellCommand("VER");
  }
}

}  // namespace zudu
