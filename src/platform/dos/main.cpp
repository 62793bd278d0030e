// The entry point of ZUDU.COM, reached from the start-up code in start.S
// once the processor is known to be an 80386 or later, the stack is set up,
// .bss is zero, the break keys are taken over and the memory block is cut
// down.

#include "platform/dos/bios_console.h"
#include "platform/dos/dos_log.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/real_mode.h"
#include "program/log_record.h"
#include "shell/decoy.h"
#include "zudu_dos_config.h"

namespace {

// Constant-initialised: the start-up code runs no constructors.
constinit zudu::dos::BiosConsole console;
constinit zudu::dos::DosSystem dos;
constinit zudu::dos::DosLog decoyLog;

// Every end of a run after the screen was taken: errorlevel 0, or 3 when
// the log missed records, said on standard error.
[[noreturn]] void endRun() {
  if (decoyLog.reportFailures()) dos.terminate(zudu::logFailedStatus);
  dos.terminate(0);
}

}  // namespace

// The INT 23h and INT 24h handlers of start.S.
extern "C" void breakEntry();
extern "C" void criticalErrorEntry();

extern "C" void zuduMain() {
  using zudu::Text;

  // The exit code: SET ZUDU_EXIT_CODE=... in AUTOEXEC.BAT, else the built-in
  // default. One that could not be typed, or that the prompt's trimming of
  // trailing blanks would make impossible to match, would start a decoy
  // that cannot be ended: refuse it before the screen is touched.
  Text exitCode = ZUDU_DEFAULT_EXIT_CODE;
  dos.environmentValue("ZUDU_EXIT_CODE", exitCode);
  if (!zudu::isValidExitCode(exitCode)) {
    dos.printError(
        "ZUDU: ZUDU_EXIT_CODE must be 4 characters from 32 to 126, the last not a blank\r\n");
    dos.terminate(2);
  }

  // A removed disk or a full one must not bring up DOS's "Abort, Retry,
  // Fail?" over the decoy: INT 21h 2524h sets the critical error handler to
  // one that fails the call. DOS gives the old one back when the program
  // ends.
  zudu::dos::interrupt(int21h, 0x2524, 0, 0,
                       static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&criticalErrorEntry)));
  // The log, SET ZUDU_LOG=C:\ZUDU.LOG; one that cannot be written is
  // refused as a bad exit code is.
  Text logPath;
  if (dos.environmentValue(zudu::logVariable, logPath) && !logPath.isEmpty() &&
      !decoyLog.open(logPath)) {
    dos.terminate(2);
  }

  console.start();
  // INT 21h 25h: set the INT 23h (break) vector to DS:DX.
  zudu::dos::interrupt(int21h, 0x2523, 0, 0,
                       static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&breakEntry)));

  zudu::Decoy decoy(console, dos, exitCode, decoyLog);
  zudu::startDecoy(decoy);
  endRun();
}

// Reached through breakEntry when DOS signals a break during one of the
// program's own service calls: "Break", then exit status 0.
extern "C" void zuduBreak() {
  decoyLog.record(zudu::LogEvent::endBreak);
  zudu::showBreak(console);
  endRun();
}
