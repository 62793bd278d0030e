// The Linux console's mouse. The console reports no pointer to a program as
// escape sequences; where gpm runs, programs get it through libgpm, loaded
// here at run time (console_mouse-gpm.cpp) so that zudu builds and starts
// where libgpm is absent. Elsewhere there is none (console_mouse-posix.cpp).
#pragma once

#include <stdint.h>

namespace zudu {

// Where the pointer is, counted from 0 at the top left, and the PC mouse
// driver's bit mask of the buttons held after the event (1 left, 2 right,
// 4 middle).
struct ConsoleMouseReport {
  int row = 0;
  int column = 0;
  uint16_t buttons = 0;
};

// Connects to gpm for the virtual console on standard input. Its events
// then come on the descriptor returned, which is closed on exec; -1 where
// gpm or libgpm is absent or the connection is refused. gpm draws no pointer
// and makes no selection on the console while connected.
int openConsoleMouse();

enum class ConsoleMouseRead { report, nothing, closed };

// Takes one event once the descriptor is readable. `closed` when gpm has
// gone: the connection is closed, and its descriptor with it.
ConsoleMouseRead readConsoleMouse(ConsoleMouseReport& report);

}  // namespace zudu
