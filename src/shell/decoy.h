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

// The most characters the prompt loop lets a line hold; the room left on the
// screen's row lowers it (to 74 behind "C:\>" on 80 columns).
inline constexpr int16_t longestCommandLine = 78;

// How readCommandLine edits one line.
struct LineOptions {
  // Printed before editing starts (the prompt loop's prompt): at the cursor,
  // or at `row`, `column` when `placed`.
  const Text& leadText;
  bool placed = false;
  int16_t row = 0;
  int16_t column = 0;
  // The most characters the line may hold, before the room on the row
  // lowers it.
  int16_t maxLength = longestCommandLine;
  // The line is returned as soon as it holds maxLength characters, without
  // Enter.
  bool acceptWhenFull = false;
  // When the row leaves less room than this behind the lead text, the line
  // starts at the start of the next row, where a DOS line would go on; 0
  // keeps it behind the lead text whatever room is left.
  int16_t leastRoom = 0;
};

struct EditedLine {
  // The typed line, or the one-character Esc text when Esc abandoned it.
  Text text;
  // The row the lead text began on, as the screen stands now: the line and
  // its lead text fill this row through the cursor's.
  int16_t firstRow;
};

// The line editor: prints the lead text, edits one line behind it and
// returns it, leaving the cursor right behind the typed text.
EditedLine readCommandLine(Console& console, const LineOptions& options);
Text trimTrailingSpaces(const Text& line);

// Blanks the rows from `first` through `last`, each from column 0; the
// cursor is left at the start of `first`.
void clearRows(Console& console, int16_t first, int16_t last);

// Prints the canned answer to one command line.
void respondToCommand(Decoy& decoy, const Text& commandLine);

// Blanks the screen until a key, a mouse button or a mouse move wakes it.
void blankScreen(Decoy& decoy);

// What a break shows before the program ends with status 0: "Break" on a
// line of its own; on the blank screen at the top left, the cursor shown.
void showBreak(Console& console);

// Prints the usage screen; the program then ends.
void showHelp(Decoy& decoy);
// The usage screen's rows as data, for a host whose output is no screen:
// row `index` (below helpRowCount()) with `exitCode` in it, no line end.
uint16_t helpRowCount();
Text helpRowText(uint16_t index, const Text& exitCode);

}  // namespace zudu
