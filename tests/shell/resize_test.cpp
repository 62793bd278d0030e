// A change of the screen's size while a line is typed: the prompt and the
// line are drawn afresh from the prompt's row at the new width, what no
// longer fits is dropped with one tone, and the screen keeps showing what
// the editor holds, on terminals that reflow their rows and on those that
// cut them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen_matchers.h"
#include "simulated/simulated_pc.h"

namespace zudu {
namespace {

using Reflow = SimulatedPc::Reflow;

// Rows 0 to 4 of earlier output, and "zudu" typed on row 5 at the prompt of
// `directory`: the decoy's first prompt stands on row 5.
SimulatedPc startedOnRow5(const std::string& directory = "C:\\", int16_t columns = 80) {
  SimulatedPc pc(25, columns);
  pc.setScreen(
      {"earlier 0", "earlier 1", "earlier 2", "earlier 3", "earlier 4", directory + ">zudu"});
  pc.setCurrentDirectory(directory);
  pc.setCursor(6, 0);
  return pc;
}

// The screen from row 0: `rows`, then blank rows up to `height`.
std::vector<std::string> screenOfHeight(std::vector<std::string> rows, size_t height = 25) {
  rows.resize(height);
  return rows;
}

const std::string a60(60, 'a');
const std::string a34(34, 'a');
const std::string deep = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDD";  // a prompt of 36

// The fault seen first: 60 characters at 80 columns, the screen narrowed to
// 40, Backspace 60 times and "dir".
void narrowMidLineAndTypeDir(SimulatedPc& pc, Reflow reflow) {
  pc.type(a60);
  pc.resizeScreen(25, 40, reflow);
  for (int i = 0; i < 60; ++i) pc.type(backspaceKey);
  pc.type("dir");
}

struct Case {
  const char* name;
  std::function<void(SimulatedPc&)> script;
  std::vector<std::string> screen;
  std::pair<int, int> cursor;
  size_t tones;
  std::string directory = "C:\\";
  int16_t columns = 80;
};

TEST(Resize, TheScreenShowsWhatTheEditorHolds) {
  const Case cases[] = {
      // 80 columns, 60 characters, then 40 columns: the 26 that no longer
      // fit go with one tone, and Backspace reaches the head of the line.
      {"narrowed below the line, the rows split",
       [](SimulatedPc& pc) { narrowMidLineAndTypeDir(pc, Reflow::split); },
       // The split row pushed the top row off the screen.
       screenOfHeight({"earlier 1", "earlier 2", "earlier 3", "earlier 4", "C:\\>dir"}),
       {4, 7},
       1},
      {"narrowed below the line, the rows cut",
       [](SimulatedPc& pc) { narrowMidLineAndTypeDir(pc, Reflow::cut); },
       screenOfHeight(
           {"earlier 0", "earlier 1", "earlier 2", "earlier 3", "earlier 4", "C:\\>dir"}),
       {5, 7},
       1},
      {"narrowed, then widened back: the room is the wide one again",
       [](SimulatedPc& pc) {
         pc.type(a60);
         pc.resizeScreen(25, 40, Reflow::split);
         pc.resizeScreen(25, 80, Reflow::split);
         pc.type(std::string(45, 'b'));
       },
       screenOfHeight({"earlier 1", "earlier 2", "earlier 3", "earlier 4",
                       "C:\\>" + a34 + std::string(40, 'b')}),
       {4, 78},
       6},
      {"narrowed while the line still fits: nothing is dropped",
       [](SimulatedPc& pc) {
         pc.type("dir");
         pc.resizeScreen(25, 40, Reflow::split);
         pc.type(" x");
       },
       screenOfHeight(
           {"earlier 0", "earlier 1", "earlier 2", "earlier 3", "earlier 4", "C:\\>dir x"}),
       {5, 9},
       0},
      {"a shorter screen keeps the line on its last row",
       [](SimulatedPc& pc) {
         pc.type("ab");
         pc.resizeScreen(4, 80, Reflow::split);
         pc.type("c");
       },
       screenOfHeight({"earlier 2", "earlier 3", "earlier 4", "C:\\>abc"}, 4),
       {3, 7},
       0},
      // Below a deep directory on 40 columns the line has a row of its own;
      // at 80 it goes behind the prompt, and back on its own row at 40.
      {"the line moves behind the prompt and back",
       [](SimulatedPc& pc) {
         pc.type("abc");
         pc.resizeScreen(25, 80, Reflow::split);
         pc.type("d");
         pc.resizeScreen(25, 40, Reflow::split);
         pc.type("e");
       },
       screenOfHeight({"earlier 1", "earlier 2", "earlier 3", "earlier 4", deep + ">", "abcde"}),
       {5, 5},
       0,
       deep,
       40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedPc pc = startedOnRow5(c.directory, c.columns);
    c.script(pc);
    const DecoyRun run = pc.runDecoy();
    EXPECT_FALSE(run.ended);
    EXPECT_EQ(pc.screen(), c.screen);
    EXPECT_EQ(pc.cursor(), c.cursor);
    EXPECT_EQ(pc.tones().size(), c.tones);
  }
}

TEST(Resize, TheLineAndTheExitCodeWorkAfterIt) {
  // The answer below the line as redrawn, and the exit code erasing the
  // prompt where it now stands.
  SimulatedPc pc = startedOnRow5();
  narrowMidLineAndTypeDir(pc, Reflow::split);
  pc.type(enterKey);
  pc.type("ab");
  pc.resizeScreen(25, 80, Reflow::cut);
  pc.type(escKey);
  pc.type("k");
  pc.type("####");
  pc.resizeScreen(25, 60, Reflow::split);
  pc.type(enterKey);
  const DecoyRun run = pc.runDecoy();
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(pc.screen(), screenOfHeight({}));
  EXPECT_EQ(pc.cursor(), std::make_pair(0, 0));
  EXPECT_EQ(pc.tones().size(), 1u);

  SimulatedPc answered = startedOnRow5();
  narrowMidLineAndTypeDir(answered, Reflow::split);
  answered.type(enterKey);
  answered.runDecoy();
  EXPECT_EQ(answered.screen(),
            screenOfHeight({"earlier 1", "earlier 2", "earlier 3", "earlier 4", "C:\\>dir",
                            " Volume in drive C has no label", " Volume Serial Number is 1A91-657D",
                            " Directory of C:\\>", "File not found", "", "C:\\>"}));
}

TEST(Resize, AChangeWhileBlankIsNoneForTheNextLine) {
  SimulatedPc pc = startedOnRow5();
  pc.type("abc");
  pc.type(escKey);
  pc.resizeScreen(20, 60, Reflow::split);
  pc.type("k");
  pc.type("x");
  pc.runDecoy();
  EXPECT_EQ(pc.screen(), screenOfHeight({"", "C:\\>x"}, 20));
  EXPECT_EQ(pc.cursor(), std::make_pair(1, 5));
  EXPECT_TRUE(pc.tones().empty());
}

}  // namespace
}  // namespace zudu
