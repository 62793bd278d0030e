// TTYTABLE.COM N: a test build of ZUDU.COM's console that runs case N of
// teletype_cases.h on the screen and ends with return code 0 (1 for no such
// case), leaving the screen and the cursor for the rig to read.
#include "platform/dos/bios_console.h"
#include "platform/dos/dos_system.h"
#include "teletype_cases.h"

namespace {

constinit zudu::dos::BiosConsole console;
constinit zudu::dos::DosSystem dos;

}  // namespace

extern "C" void zuduMain() {
  const zudu::Text tail = dos.commandTail();
  int number = 0;
  for (uint16_t index = 0; index < tail.length() && tail[index] >= '0' && tail[index] <= '9';
       ++index)
    number = number * 10 + (tail[index] - '0');
  if (tail.isEmpty() || number >= zudu::teletypeCaseCount) dos.terminate(1);
  console.start();
  zudu::runTeletypeCase(console, zudu::teletypeCases[number]);
  dos.terminate(0);
}

// The start-up code's break path (a break during a DOS call).
extern "C" void zuduBreak() {
  dos.terminate(1);
}
