#include "platform/terminal/console_mouse.h"

namespace zudu {

// No console mouse beyond what the terminal reports.
int openConsoleMouse() {
  return -1;
}

ConsoleMouseRead readConsoleMouse(ConsoleMouseReport&) {
  return ConsoleMouseRead::closed;
}

}  // namespace zudu
