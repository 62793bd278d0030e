// The usage screen shown for "/?", "/H" and "/h".
#include "shell/decoy.h"

namespace zudu {
namespace {

// One row of the help. Where `afterExitCode` is set, the exit code stands
// between `text` and it. A null `text` is an empty row.
struct HelpRow {
  // Null is tested before use in helpRowText, because append reads through its pointer at once.
  const char* text;
  // Needs its own null test: two rows, the "To end:" one and the "four characters" one, carry the
  // code in mid-sentence.
  const char* afterExitCode;
};

// clang-format off
constexpr HelpRow helpRows[] = {
    {nullptr, nullptr},
    {"   ZUDU.COM v1.1   A DOS prompt that isn't.  Free to copy and to share.", nullptr},
    {nullptr, nullptr},
    {"   Commands:  To start type: ZUDU <Enter>   To end: ", " <Enter>"},
    {"              To blank the screen: <Esc>    To unblank:  Any key (or mouse)", nullptr},
    {"   This program creates a ZUDU DOS prompt which will confuse prying eyes", nullptr},
    {"   and deter curious snoopers.  ZUDU error messages are given.", nullptr},
    {nullptr, nullptr},
    {"   Everything about this program is ZUDU!  It doesn't do anything.", nullptr},
    {"   Even the 'password' is ZUDU.  It looks like a password, but", nullptr},
    {"   it's only four characters (", ").   Totally bogus!!    Try it."},
    {nullptr, nullptr},
    {"   Suggestions:  Copy ZUDU.COM to your C:\\DOS directory.  This places", nullptr},
    {"   the program in the PATH.  Then add the following 2 lines near the end of", nullptr},
    {"   your AUTOEXEC.BAT file, but before the WIN command (if you use Windows),", nullptr},
    {"   or before a menu command if DOS:", nullptr},
    {"         ECHO.", nullptr},
    {"         ZUDU", nullptr},
    {"   By doing this, anyone (re)starting your computer will encounter the", nullptr},
    {"   ZUDU DOS prompt, and think something is wrong with the computer.", nullptr},
    {"   They won't realize that it is 'password' protected.", nullptr},
    {nullptr, nullptr},
    {"   Comments/Suggestions welcome:  e-mail zudu@example.org", nullptr},
};
// clang-format on

}  // namespace

uint16_t helpRowCount() {
  // Counted from the table, so a row added or removed there needs no change here. The 23 rows and
  // the cursor's row below them fit on a 25-row screen.
  return sizeof helpRows / sizeof helpRows[0];
}

Text helpRowText(uint16_t index, const Text& exitCode) {
  // There is no range test: an index of helpRowCount() or more reads past the table.
  const HelpRow& row = helpRows[index];
  Text text;
  if (row.text != nullptr) text.append(row.text);
  // With the code "####", the fourth row becomes "To end: #### <Enter>". A row with both pointers
  // null skips both branches and comes back empty.
  if (row.afterExitCode != nullptr) {
    text.append(exitCode);
    text.append(row.afterExitCode);
  }
  return text;
}

void showHelp(Decoy& decoy) {
  Console& console = decoy.console;
  // Rows go out without a pause, so a screen too short for them scrolls the first ones away.
  for (uint16_t index = 0; index < helpRowCount(); ++index) {
    console.printText(helpRowText(index, decoy.exitCode));
    // Follows the last row too, which leaves the cursor at column 0 below the help.
    console.printNewLine();
  }
}

}  // namespace zudu
