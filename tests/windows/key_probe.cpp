// key_probe.exe FILE: takes the console's input as zudu.exe does, writes
// "ready" to FILE once its console window has the keyboard, then the
// character code of every key it reads, one a line, up to and with Enter. The Wine suite runs it in
// Wine's console window, whose keys no Unix terminal turns into signals first.
#include <stdio.h>
#include <windows.h>

#include "platform/windows/windows_console.h"

int main(int argumentCount, char** arguments) {
  if (argumentCount != 2) {
    fprintf(stderr, "usage: key_probe FILE\n");
    return 2;
  }
  zudu::WindowsConsole console(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE));
  console.start();
  FILE* out = fopen(arguments[1], "w");
  if (out == nullptr) return 2;
  // Keys reach the console only once its window is the foreground one,
  // which Wine makes it some time after the window shows.
  while (GetForegroundWindow() != GetConsoleWindow()) Sleep(10);
  fprintf(out, "ready\n");
  fflush(out);
  for (;;) {
    const zudu::Key key = console.pollKey();
    if (key.isEmpty()) {
      console.waitForInput();
      continue;
    }
    fprintf(out, "%u\n", key.code());
    fflush(out);
    if (key.code() == 13) break;
  }
  fclose(out);
  console.restoreInputMode();
  return 0;
}
