// What DOS's break handler shows as the program ends on a break.
#include "shell/decoy.h"

namespace zudu {

void showBreak(Console& console) {
  // The blanker parks the cursor off the screen, where "Break" is never seen.
  const bool parked =
      console.cursorRow() >= console.rowCount() || console.cursorColumn() >= console.columnCount();
  if (parked) {
    console.setCursorVisible(true);
    console.locate(0, 0);
  } else {
    console.printNewLine();
  }
  console.printText("Break");
  console.printNewLine();
}

}  // namespace zudu
