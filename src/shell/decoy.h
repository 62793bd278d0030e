// The decoy shell: a DOS prompt that answers every command with a plausible
// error, runs nothing, and ends only when the exit code is typed.
#pragma once

#include <stdint.h>

#include "shell/console.h"
#include "shell/decoy_log.h"
#include "shell/dos_services.h"
#include "shell/text.h"

namespace zudu {

// The exit code when no setting chooses another.
inline constexpr const char* defaultExitCode = "####";

// The program-wide values, with the machine they run on. Every routine of the
// shell gets this by reference, so any number of decoys can run side by side.
struct Decoy {
  Decoy(Console& consoleToUse, DosServices& dosToUse, const Text& exitCodeToUse,
        DecoyLog& logToUse = silentLog)
      : console(consoleToUse), dos(dosToUse), log(logToUse), exitCode(exitCodeToUse) {}

  Console& console;
  DosServices& dos;
  // Told each moment the owner's log records.
  DecoyLog& log;
  // The line that ends the program; isValidExitCode holds for it.
  Text exitCode;
  // The prompt, for example "C:\DOS>"; set once at start-up.
  Text promptText;
  // 1 when the multiplex probe reports Windows enhanced mode.
  uint16_t underWindows = 0;
  // The line typed last, trailing blanks removed.
  Text commandLine;
};

// An exit code must be typeable and survive the trimming of typed lines: four
// characters from 32 to 126, the last not a blank.
bool isValidExitCode(const Text& code);

// True for the command tails that show the help screen: "/H", "/h", "/?".
bool isHelpSwitch(const Text& tail);

// Start-up and prompt loop. Both return when the program is to end (after
// the help screen or the exit code); the entry point then calls endProgram.
void startDecoy(Decoy& decoy);
void probeWindows(Decoy& decoy);
void runPromptLoop(Decoy& decoy);

// The line editor: edits one line at the cursor and returns it, or the
// one-character Esc text when Esc abandons it.
Text readCommandLine(Console& console, int16_t column, int16_t row, const Text& leadText,
                     const Text& defaultText, int16_t maxLength, int16_t acceptWhenFull);
Text trimTrailingSpaces(const Text& line);

// Prints the canned answer to one command line.
void respondToCommand(Decoy& decoy, const Text& commandLine);

// Blanks the screen until a key, a mouse button or a mouse move wakes it.
void blankScreen(Decoy& decoy);

// Prints the usage screen; the program then ends.
void showHelp(Decoy& decoy);
// The usage screen's rows as data, for a host whose output is no screen:
// row `index` (below helpRowCount()) with `exitCode` in it, no line end.
uint16_t helpRowCount();
Text helpRowText(uint16_t index, const Text& exitCode);

}  // namespace zudu
