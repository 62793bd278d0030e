// The same short session on every text geometry a PC or a terminal offers:
// the line's room, the scrolling and the blanker's parking place follow the
// screen's size, and on 80 by 25 they are the PC's own numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_matchers.h"
#include "simulated/simulated_pc.h"

namespace zudu {
namespace {

struct Geometry {
  int16_t rows;
  int16_t columns;
  int room;  // characters the line takes behind "C:\>"
};

// The line stops two columns short of the right edge (74 characters behind
// a four-character prompt on 80 columns); a wide screen keeps the prompt
// loop's limit of 78.
const Geometry geometries[] = {
    {25, 40, 34}, {25, 80, 74}, {43, 80, 74}, {50, 80, 74}, {43, 132, 78}, {20, 60, 54},
};

std::string nameOf(const Geometry& g) {
  return std::to_string(g.columns) + " by " + std::to_string(g.rows);
}

// How far into the session a run goes.
enum class Stage { answered, fullLine, backToPrompt, blanked, woken, ended };

// Started on the last row below earlier output, as from a shell prompt with
// "zudu" typed on the row above: "dir", a full line and one key too many,
// Backspace back to the prompt, Esc, a key, the exit code.
SimulatedPc runSession(const Geometry& g, Stage stage) {
  SimulatedPc pc(g.rows, g.columns);
  std::vector<std::string> rows(static_cast<size_t>(g.rows));
  rows[0] = "earlier output";
  rows[static_cast<size_t>(g.rows - 2)] = "C:\\>zudu";
  pc.setScreen(rows);
  pc.setCursor(static_cast<int16_t>(g.rows - 1), 0);

  pc.type("dir");
  pc.type(enterKey);
  if (stage >= Stage::fullLine) pc.type(std::string(static_cast<size_t>(g.room + 1), 'x'));
  if (stage >= Stage::backToPrompt) {
    for (int i = 0; i <= g.room; ++i) pc.type(backspaceKey);
  }
  if (stage >= Stage::blanked) pc.type(escKey);
  if (stage >= Stage::woken) pc.type(keyOf('k'));
  if (stage >= Stage::ended) {
    pc.type("####");
    pc.type(enterKey);
  }
  pc.runDecoy();
  return pc;
}

// The screen after "dir": the listing scrolled up from the last row, the
// new prompt on the last row; `lastRow` is what that row holds.
std::vector<std::string> answeredScreen(const Geometry& g, const std::string& lastRow) {
  const std::vector<std::string> tail = {"C:\\>dir",
                                         " Volume in drive C has no label",
                                         " Volume Serial Number is 1A91-657D",
                                         " Directory of C:\\>",
                                         "File not found",
                                         "",
                                         lastRow};
  std::vector<std::string> screen(static_cast<size_t>(g.rows));
  for (size_t i = 0; i < tail.size(); ++i) screen[g.rows - tail.size() + i] = tail[i];
  return screen;
}

TEST(Geometry, TheSessionFitsEveryScreen) {
  for (const Geometry& g : geometries) {
    SCOPED_TRACE(nameOf(g));
    const int lastRow = g.rows - 1;
    {
      SimulatedPc pc = runSession(g, Stage::answered);
      EXPECT_EQ(pc.screen(), answeredScreen(g, "C:\\>"));
      EXPECT_EQ(pc.cursor(), std::make_pair(lastRow, 4));
    }
    {
      // The last character stands two columns short of the right edge at
      // the most; the key after it sounds the tone and shows nothing.
      SimulatedPc pc = runSession(g, Stage::fullLine);
      const std::string fullRow = "C:\\>" + std::string(static_cast<size_t>(g.room), 'x');
      EXPECT_EQ(pc.screen(), answeredScreen(g, fullRow));
      EXPECT_LE(static_cast<int>(fullRow.size()) - 1, g.columns - 3);
      EXPECT_EQ(pc.cursor(), std::make_pair(lastRow, 4 + g.room));
      ASSERT_EQ(pc.tones().size(), 1u);
      EXPECT_EQ(pc.tones()[0].frequencyHz, 875);
    }
    {
      // Backspace reaches every character: none is left on another row.
      SimulatedPc pc = runSession(g, Stage::backToPrompt);
      EXPECT_EQ(pc.screen(), answeredScreen(g, "C:\\>"));
      EXPECT_EQ(pc.cursor(), std::make_pair(lastRow, 4));
    }
    {
      // Parked one row below the last and past the last column.
      SimulatedPc pc = runSession(g, Stage::blanked);
      EXPECT_EQ(pc.screen(), std::vector<std::string>(static_cast<size_t>(g.rows)));
      EXPECT_EQ(pc.cursor(), std::make_pair(static_cast<int>(g.rows), g.columns + 5));
      EXPECT_FALSE(pc.cursorShown());
    }
    {
      SimulatedPc pc = runSession(g, Stage::woken);
      std::vector<std::string> screen(static_cast<size_t>(g.rows));
      screen[1] = "C:\\>";
      EXPECT_EQ(pc.screen(), screen);
      EXPECT_EQ(pc.cursor(), std::make_pair(1, 4));
      EXPECT_TRUE(pc.cursorShown());
    }
    {
      SimulatedPc pc = runSession(g, Stage::ended);
      EXPECT_EQ(pc.screen(), std::vector<std::string>(static_cast<size_t>(g.rows)));
      EXPECT_EQ(pc.cursor(), std::make_pair(0, 0));
      EXPECT_EQ(pc.exitStatus(), 0);
    }
  }
}

TEST(Geometry, APromptAtTheRightEdgeLeavesNoRoom) {
  // Behind a prompt that ends two columns short of the edge the line is full
  // at once (every key sounds the tone); behind one that fills the row but
  // its last column there is no room at all: keys are dropped silently. In
  // both cases nothing is stored or echoed, and only Enter ends the line.
  struct Case {
    int16_t promptLength;
    size_t tones;
  };
  for (const Case& c : {Case{38, 2}, Case{39, 0}}) {
    SCOPED_TRACE(c.promptLength);
    SimulatedPc pc(25, 40);
    const std::string prompt(static_cast<size_t>(c.promptLength), 'P');
    pc.setScreen(screenFrom(5, {prompt}));
    pc.setCursor(5, c.promptLength);
    pc.type("ab");
    pc.type(enterKey);
    const Text line = readCommandLine(pc, 0, 0, Text(), Text(), 78, 0);
    EXPECT_EQ(text(line), "");
    EXPECT_EQ(pc.rowText(5), prompt);
    EXPECT_EQ(pc.cursor(), std::make_pair(5, static_cast<int>(c.promptLength)));
    EXPECT_EQ(pc.tones().size(), c.tones);
  }
}

}  // namespace
}  // namespace zudu
