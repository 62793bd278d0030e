// Start-up, the Windows probe, the dispatch of typed lines and the way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_matchers.h"
#include "shell/decoy.h"
#include "simulated/simulated_pc.h"

namespace zudu {
namespace {

// A PC whose user has just typed `command` at the real prompt of `directory`
// on row `row` and pressed Enter: the cursor is at the start of the next row.
void startFromPrompt(SimulatedPc& pc, const std::string& directory, int16_t row,
                     const std::string& command = "zudu") {
  std::vector<std::string> rows(row);
  for (int16_t r = 0; r < row; ++r) rows[r] = "earlier output " + std::to_string(r);
  rows.push_back(directory + ">" + command);
  pc.setScreen(rows);
  pc.setCurrentDirectory(directory);
  pc.setCursor(static_cast<int16_t>(row + 1), 0);
}

TEST(StartDecoy, PromptReplacesTheCommandRow) {
  struct Case {
    const char* name;
    std::string directory;
    std::string prompt;
  };
  const Case cases[] = {
      {"subdirectory", "C:\\DOS", "C:\\DOS>"},
      {"root", "C:\\", "C:\\>"},
      {"other drive", "D:\\GAMES\\TEST", "D:\\GAMES\\TEST>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedPc pc;
    startFromPrompt(pc, c.directory, 3);
    const DecoyRun run = pc.runDecoy();
    // No keys are scripted, so the first wait at the prompt throws InputExhausted and runDecoy
    // reports a run that has not ended.
    EXPECT_FALSE(run.ended);
    EXPECT_EQ(text(run.promptText), c.prompt);
    EXPECT_EQ(pc.screen(),
              screenOf({"earlier output 0", "earlier output 1", "earlier output 2", c.prompt}));
    EXPECT_EQ(pc.cursor(), std::make_pair(3, static_cast<int>(c.prompt.size())));
    EXPECT_TRUE(pc.commandsRun().empty());
  }
}

TEST(StartDecoy, FailingDirectoryQueryLeavesABarePrompt) {
  SimulatedPc pc;
  // An empty directory string plays the failed query. The prompt is then just ">", and under
  // Windows it lacks the drive: "\WINDOWS>".
  startFromPrompt(pc, "", 2);
  EXPECT_EQ(text(pc.runDecoy().promptText), ">");
  EXPECT_EQ(pc.rowText(2), ">");

  SimulatedPc windows;
  startFromPrompt(windows, "", 2);
  windows.setWindowsCheckResult(0x0003);
  EXPECT_EQ(text(windows.runDecoy().promptText), "\\WINDOWS>");
}

TEST(StartDecoy, StartedOnTheTopRowPromptsThere) {
  // Nothing above the cursor to erase: the top row itself becomes the
  // prompt row.
  SimulatedPc pc;
  // The stale row is longer than the prompt, 10 characters against 7, so leftovers would show if
  // the row were not cleared.
  pc.setScreen({"stale text"});
  pc.setCurrentDirectory("C:\\DOS");
  pc.setCursor(0, 4);
  pc.runDecoy();
  EXPECT_EQ(pc.screen(), screenOf({"C:\\DOS>"}));
  EXPECT_EQ(pc.cursor(), std::make_pair(0, 7));
}

// The high byte has no say: 1600h and FF00h both have an AL of 0, 1680h and 0080h an AL of 80h,
// and all four mean no Windows.
TEST(ProbeWindows, OnlyAnAlOfZeroOr80hMeansNoWindows) {
  struct Case {
    uint16_t ax;
    uint16_t underWindows;
  };
  const Case cases[] = {{0x1600, 0}, {0x0004, 1}, {0x0003, 1}, {0x1680, 0},
                        {0x0080, 0}, {0x00FF, 1}, {0x0001, 1}, {0xFF00, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "AX=" << std::hex << c.ax);
    SimulatedPc pc;
    pc.setWindowsCheckResult(c.ax);
    Decoy decoy(pc, pc, defaultExitCode);
    probeWindows(decoy);
    EXPECT_EQ(decoy.underWindows, c.underWindows);
  }
}

TEST(StartDecoy, UnderWindowsClearsShowsVerAndTheWindowsPrompt) {
  SimulatedPc pc;
  startFromPrompt(pc, "D:\\GAMES", 5);
  pc.setWindowsCheckResult(0x0004);
  // The leading line end leaves row 0 blank and the trailing one puts the cursor on row 2, where
  // the prompt follows without a blank row of its own.
  pc.setInterpreterVersionText("\r\nMS-DOS Version 6.22\r\n");
  const DecoyRun run = pc.runDecoy();
  EXPECT_EQ(run.underWindows, 1);
  EXPECT_EQ(pc.commandsRun(), std::vector<std::string>{"VER"});
  EXPECT_EQ(pc.screen(), screenOf({"", "MS-DOS Version 6.22", "D:\\WINDOWS>"}));
  EXPECT_EQ(pc.cursor(), std::make_pair(2, 11));
}

TEST(StartDecoy, UnderWindowsWithoutAnInterpreterPromptsAtTheTop) {
  SimulatedPc pc;
  startFromPrompt(pc, "C:\\", 5);
  pc.setWindowsCheckResult(0x0003);
  // VER is still asked for but prints nothing, so the prompt lands on the top row of the cleared
  // screen.
  pc.removeInterpreter();
  pc.runDecoy();
  EXPECT_EQ(pc.screen(), screenOf({"C:\\WINDOWS>"}));
}

// The tail has to equal the switch once leading spaces are gone: "    /?" counts, while "/? " with
// its trailing blank and "\t/?" with a tab in front do not.
TEST(StartDecoy, OnlyTheExactHelpSwitchesShowHelp) {
  struct Case {
    std::string rawTail;
    bool help;
  };
  const Case cases[] = {
      {"/?", true},   {"/H", true},     {"/h", true},    {"    /?", true},
      {"/? ", false}, {"/help", false}, {"-?", false},   {"/H /h", false},
      {"?", false},   {"", false},      {"\t/?", false}, {"/h\t", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("tail \"" + c.rawTail + "\"");
    SimulatedPc pc;
    startFromPrompt(pc, "C:\\DOS", 0, "zudu " + c.rawTail);
    pc.setCommandTail(c.rawTail);
    const DecoyRun run = pc.runDecoy();
    EXPECT_EQ(run.ended, c.help);
    if (c.help) {
      EXPECT_EQ(pc.exitStatus(), 0);
      // The command row stays; the help follows it after one blank row.
      EXPECT_EQ(pc.rowText(0), "C:\\DOS>zudu " + c.rawTail);
      EXPECT_EQ(pc.rowText(1), "");
      EXPECT_EQ(pc.rowText(2),
                "   ZUDU.COM v1.1   A DOS prompt that isn't.  Free to copy and to share.");
    } else {
      EXPECT_EQ(pc.rowText(0), "C:\\DOS>");
    }
  }
}

TEST(RunPromptLoop, DispatchesEachKindOfLine) {
  SimulatedPc pc;
  startFromPrompt(pc, "C:\\DOS", 0);
  pc.type("\r");       // empty line: the next prompt on the row below
  pc.type("   \r");    // blanks only: the same
  pc.type("foo  \r");  // an answer, a blank row, the next prompt
  pc.type("dir\r");
  EXPECT_FALSE(pc.runDecoy().ended);
  // An answer is followed by a blank row before the next prompt, an empty or blank line is not:
  // prompts on rows 0, 1 and 2, the answer to foo on row 3, a blank row 4, dir on row 5.
  EXPECT_EQ(pc.screen(), screenOf({
                             "C:\\DOS>",
                             "C:\\DOS>",
                             "C:\\DOS>foo",
                             "Bad command or file name",
                             "",
                             "C:\\DOS>dir",
                             " Volume in drive C has no label",
                             " Volume Serial Number is 1A91-657D",
                             " Directory of C:\\DOS>",
                             "File not found",
                             "",
                             "C:\\DOS>",
                         }));
  EXPECT_EQ(pc.cursor(), std::make_pair(11, 7));
}

// Trailing blanks on the typed line do not count, leading ones do, and so does case. A line that
// does not match is answered like a command.
TEST(RunPromptLoop, ExitCodeEndsOnlyWhenTypedExactly) {
  struct Case {
    std::string exitCode;
    std::string typed;
    bool ends;
  };
  const Case cases[] = {
      {"####", "####", true},  {"####", "####   ", true}, {"####", " ####", false},
      {"####", "###", false},  {"Ab1!", "Ab1!", true},    {"Ab1!", "AB1!", false},
      {"Ab1!", "ab1!", false}, {"a b!", "a b!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code \"" + c.exitCode + "\" typed \"" + c.typed + "\"");
    SimulatedPc pc;
    startFromPrompt(pc, "C:\\DOS", 4);
    pc.type(c.typed + "\r");
    const DecoyRun run = pc.runDecoy(c.exitCode.c_str());
    EXPECT_EQ(run.ended, c.ends);
    if (c.ends) {
      EXPECT_EQ(pc.exitStatus(), 0);
    } else {
      EXPECT_FALSE(pc.exitStatus().has_value());
      EXPECT_EQ(pc.rowText(5), "Bad command or file name");
    }
  }
}

TEST(RunPromptLoop, ExitBlanksThePromptRowAndLeavesTheCursorAbove) {
  SimulatedPc pc;
  startFromPrompt(pc, "C:\\DOS", 2);
  // cd is answered on row 3, row 4 stays blank and the next prompt stands on row 5; the exit code
  // blanks that row and leaves the cursor on row 4.
  pc.type("cd\r####\r");
  ASSERT_TRUE(pc.runDecoy().ended);
  EXPECT_EQ(pc.screen(), screenOf({"earlier output 0", "earlier output 1", "C:\\DOS>cd",
                                   "Invalid directory", ""}));
  EXPECT_EQ(pc.cursor(), std::make_pair(4, 0));
  EXPECT_TRUE(pc.cursorShown());
  EXPECT_EQ(pc.exitStatus(), 0);
}

TEST(RunPromptLoop, ExitOnTheTopRowLeavesTheCursorThere) {
  SimulatedPc pc;
  startFromPrompt(pc, "C:\\", 0);
  // The prompt is on row 0, so there is no row above to go to: the row is blanked and the cursor
  // goes to its start.
  pc.type("####\r");
  ASSERT_TRUE(pc.runDecoy().ended);
  EXPECT_EQ(pc.screen(), screenOf({}));
  EXPECT_EQ(pc.cursor(), std::make_pair(0, 0));
}

// Codes 3, 19 and 26 reach the editor as plain keys and are dropped like other control characters:
// the run goes on and the line reads "ab".
TEST(RunPromptLoop, BreakKeysAreOrdinaryControlCharacters) {
  SimulatedPc pc;
  startFromPrompt(pc, "C:\\DOS", 1);
  pc.type("a");
  pc.type(keyOf(3));   // Ctrl-C
  pc.type(keyOf(19));  // Ctrl-S
  pc.type(keyOf(26));  // Ctrl-Z
  pc.type("b");
  EXPECT_FALSE(pc.runDecoy().ended);
  EXPECT_EQ(pc.rowText(1), "C:\\DOS>ab");
  EXPECT_EQ(pc.cursor(), std::make_pair(1, 9));
}

TEST(RunPromptLoop, EscInAPartLineBlanksTheScreenAndLosesTheLine) {
  SimulatedPc pc;
  startFromPrompt(pc, "C:\\DOS", 3);
  pc.type("di");
  pc.type(escKey);
  pc.type("x");  // wakes the screen and is swallowed
  // If "di" had survived the blanking, this "r" would complete "dir" and bring the listing; the
  // answer "Bad command or file name" proves that the line was lost.
  pc.type("r\r");
  EXPECT_FALSE(pc.runDecoy().ended);
  EXPECT_EQ(pc.screen(), screenOf({"", "C:\\DOS>r", "Bad command or file name", "", "C:\\DOS>"}));
}

TEST(IsValidExitCode, AcceptsOnlyFourTypeableCharacters) {
  struct Case {
    Text code;
    bool valid;
  };
  // Space to '~' is typeable, so 7Fh, tab and NUL are refused. A trailing blank is refused too:
  // the prompt loop ignores those on the typed line, so such a code could not be matched; a
  // leading blank counts and is allowed. The NUL case passes its length, as a C string would end
  // there.
  const Case cases[] = {
      {"####", true},
      {"~ !A", true},
      {"###", false},
      {"#####", false},
      {"", false},
      {"### ", false},
      {" ###", true},
      {Text("##\x7f#"), false},
      {Text("##\t#"), false},
      {Text("##\0#", 4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + text(c.code) + "\"");
    EXPECT_EQ(isValidExitCode(c.code), c.valid);
  }
}

}  // namespace
}  // namespace zudu
