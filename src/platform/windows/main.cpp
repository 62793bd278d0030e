// zudu.exe: the decoy DOS prompt in a Windows console window.
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <string>

#include "platform/windows/console_guard.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_dos_services.h"
#include "program/help_text.h"
#include "program/program_start.h"
#include "shell/decoy.h"

namespace {

// What the usage says of this program.
constexpr zudu::HostDetails windowsHost = {
    "zudu",
    "this console window",
    "Or close the console window; from another one:\n"
    "  taskkill /F /IM zudu.exe\n",
    "README.txt",
};

// Ctrl-C arrives as a key (processed input is off); Ctrl-Break always comes
// as a signal and is swallowed here, so no break key ends or pauses the
// decoy. Closing the window, logging off and shutting down go on to the
// default handler, which ends the program at once.
BOOL WINAPI onConsoleControl(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

int main(int argumentCount, char** arguments) {
  using namespace zudu;

  Text exitCode;
  int status = 0;
  if (!startHostProgram(argumentCount, arguments, windowsHost, exitCode, status)) return status;

  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO screen;
  const bool onConsole =
      GetConsoleMode(input, &mode) && GetConsoleScreenBufferInfo(output, &screen);
  if (!onConsole) {
    // The help screen moves no cursor: without a console it is written as
    // plain lines ("zudu /? | more").
    if (isHelpSwitch(commandTailFromCommandLine(GetCommandLineW())))
      return writeToStandardOutput(helpScreenText(exitCode));
    // Without a console there is no screen for the decoy, and a decoy that
    // shows nothing would report a failure as success.
    fprintf(stderr, "zudu: standard input and standard output must be a console\n");
    return refusedStatus;
  }

  SetConsoleCtrlHandler(onConsoleControl, TRUE);
  // Before anything changes: the guard keeps the console as it was found.
  ConsoleGuard guard;
  guard.start(input, output);
  WindowsConsole console(input, output);
  console.start();
  WindowsDosServices dos(console);
  dos.guardedBy(guard);
  Decoy decoy(console, dos, exitCode);
  startDecoy(decoy);
  dos.endProgram();
}
