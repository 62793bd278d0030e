// zudu.exe: the decoy DOS prompt in a Windows console window.
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/windows/console_guard.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_dos_services.h"
#include "platform/windows/windows_log.h"
#include "program/help_text.h"
#include "program/log_record.h"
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

// The owner's log; the control handler's thread records in it too.
zudu::WindowsLog decoyLog;

// Ctrl-C arrives as a key (processed input is off); Ctrl-Break always comes
// as a signal and is swallowed here, so no break key ends or pauses the
// decoy. Closing the window, logging off and shutting down go on to the
// default handler, which ends the program at once.
BOOL WINAPI onConsoleControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  decoyLog.record(zudu::LogEvent::endClosed, zudu::Text());
  return FALSE;
}

// Opens the log ZUDU_LOG names, when it names one. False, with the refusal
// said on standard error, when it cannot be written.
bool openLog() {
  const char* shownPath = getenv(zudu::logVariable);
  if (shownPath == nullptr || shownPath[0] == '\0') return true;
  std::wstring path(32768, L'\0');
  const DWORD length =
      GetEnvironmentVariableW(L"ZUDU_LOG", path.data(), static_cast<DWORD>(path.size()));
  path.resize(length < path.size() ? length : 0);
  std::string reason;
  if (decoyLog.open(path, reason)) return true;
  const zudu::Text refusal =
      zudu::logRefusal("zudu", zudu::Text(shownPath), zudu::Text(reason.c_str()));
  fprintf(stderr, "%.*s\n", static_cast<int>(refusal.length()), refusal.data());
  return false;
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

  if (!openLog()) return refusedStatus;
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
  // Before anything changes: the guard keeps the console as it was found.
  ConsoleGuard guard;
  guard.start(input, output);
  WindowsConsole console(input, output);
  console.start();
  WindowsDosServices dos(console);
  dos.guardedBy(guard);
  Decoy decoy(console, dos, exitCode, decoyLog);
  startDecoy(decoy);
  if (decoyLog.failures() != 0) {
    // The decoy went on unchanged; only now may it be said.
    const Text report = logFailureReport(
        "zudu", static_cast<uint16_t>(std::min<unsigned long>(decoyLog.failures(), 65535)),
        Text(getenv(logVariable)), Text(decoyLog.lastFailure().c_str()));
    dos.endProgramWithStatus(logFailedStatus, std::string(report.data(), report.length()));
  }
  dos.endProgram();
}
