// The help screen, written at the cursor like ordinary command output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_matchers.h"
#include "shell/decoy.h"
#include "simulated/simulated_pc.h"

namespace zudu {
namespace {

// The rows as they should appear, without line ends. The exit code goes in at two places, the "To
// end" row and the "only four characters" row; the first and the next to last row are empty.
std::vector<std::string> helpRows(const std::string& code) {
  return {
      "",
      "   ZUDU.COM v1.1   A DOS prompt that isn't.  Free to copy and to share.",
      "",
      "   Commands:  To start type: ZUDU <Enter>   To end: " + code + " <Enter>",
      "              To blank the screen: <Esc>    To unblank:  Any key (or mouse)",
      "   This program creates a ZUDU DOS prompt which will confuse prying eyes",
      "   and deter curious snoopers.  ZUDU error messages are given.",
      "",
      "   Everything about this program is ZUDU!  It doesn't do anything.",
      "   Even the 'password' is ZUDU.  It looks like a password, but",
      "   it's only four characters (" + code + ").   Totally bogus!!    Try it.",
      "",
      "   Suggestions:  Copy ZUDU.COM to your C:\\DOS directory.  This places",
      "   the program in the PATH.  Then add the following 2 lines near the end of",
      "   your AUTOEXEC.BAT file, but before the WIN command (if you use Windows),",
      "   or before a menu command if DOS:",
      "         ECHO.",
      "         ZUDU",
      "   By doing this, anyone (re)starting your computer will encounter the",
      "   ZUDU DOS prompt, and think something is wrong with the computer.",
      "   They won't realize that it is 'password' protected.",
      "",
      "   Comments/Suggestions welcome:  e-mail zudu@example.org",
  };
}

// Two different codes show that the text follows the code passed to runDecoy. The command on row 0
// and the 23 help rows fill rows 0 to 23, which leaves the cursor on row 24 with nothing scrolled;
// resizing the expected rows adds that last empty one.
TEST(ShowHelp, WritesTheTwentyThreeRowsWithTheExitCode) {
  for (const std::string code : {"####", "Ab1!"}) {
    SCOPED_TRACE(code);
    SimulatedPc pc;
    pc.setScreen({"C:\\DOS>zudu /?"});
    pc.setCursor(1, 0);
    pc.setCommandTail("/?");
    EXPECT_TRUE(pc.runDecoy(code.c_str()).ended);
    std::vector<std::string> expected = {"C:\\DOS>zudu /?"};
    for (const std::string& row : helpRows(code)) expected.push_back(row);
    expected.resize(screenRows);
    EXPECT_EQ(pc.screen(), expected);
    EXPECT_EQ(pc.cursor(), std::make_pair(24, 0));
    EXPECT_EQ(pc.exitStatus(), 0);
    // Help ends the run by itself, without waiting for a key.
    EXPECT_EQ(pc.waitCount(), 0u);
  }
}

// Starting on the last row, each of the 23 line ends scrolls the screen once, which lifts the
// command from row 23 to row 0. The command, the help rows and the empty row where the cursor ends
// make 25, exactly the height of the screen.
TEST(ShowHelp, ScrollsUpFromTheBottomWithoutWaiting) {
  SimulatedPc pc;
  pc.setScreen(screenFrom(23, {"C:\\>zudu /h"}));
  pc.setCursor(24, 0);
  pc.setCommandTail("/h");
  EXPECT_TRUE(pc.runDecoy().ended);
  std::vector<std::string> expected = helpRows("####");
  expected.insert(expected.begin(), "C:\\>zudu /h");
  expected.push_back("");
  // 25 rows written from row 23 on: the command row went off the top.
  expected.erase(expected.begin(), expected.end() - screenRows);
  EXPECT_EQ(pc.screen(), expected);
  EXPECT_EQ(pc.exitStatus(), 0);
}

// The limit is 79, not 80, because a character in the last column wraps at once: the line end
// after a full row would then leave an extra empty row and break the count of 23. The check uses a
// four-character code; a longer one would widen the two rows that hold it.
TEST(ShowHelp, EveryRowFitsOnTheScreen) {
  for (const std::string& row : helpRows("####")) EXPECT_LE(row.size(), 79u) << row;
}

}  // namespace
}  // namespace zudu
