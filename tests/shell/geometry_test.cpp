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
    const Text noLeadText{};
    const Text line = readCommandLine(pc, {.leadText = noLeadText}).text;
    EXPECT_EQ(text(line), "");
    EXPECT_EQ(pc.rowText(5), prompt);
    EXPECT_EQ(pc.cursor(), std::make_pair(5, static_cast<int>(c.promptLength)));
    EXPECT_EQ(pc.tones().size(), c.tones);
  }
}

// A directory whose prompt (the directory and ">") is `promptLength`
// characters: eight-letter names below C:\, the last one cut short.
std::string directoryFor(size_t promptLength) {
  std::string directory = "C:";
  for (char name = 'A'; directory.size() < promptLength - 1; ++name) {
    directory += "\\" + std::string(8, name);
  }
  directory.resize(promptLength - 1);
  if (directory.back() == '\\') directory.back() = 'Z';
  return directory;
}

// The rows of the screen from row 0, with `rows` visible: once more are
// written, the top ones have scrolled away.
struct Scrolled {
  size_t visibleRows;
  std::vector<std::string> written;
  std::vector<std::string> screen() const {
    std::vector<std::string> rows = written;
    if (rows.size() > visibleRows) rows.erase(rows.begin(), rows.end() - visibleRows);
    rows.resize(visibleRows);
    return rows;
  }
  // Where row `row` of what was written now stands.
  int rowOf(size_t row) const {
    const size_t scrolled = written.size() > visibleRows ? written.size() - visibleRows : 0;
    return static_cast<int>(row - scrolled);
  }
};

TEST(Geometry, TheExitCodeCanAlwaysBeTypedBehindADeepDirectory) {
  // Behind a prompt ending in one of the last six columns the row leaves the
  // exit code less than its four characters: the line starts at the start
  // of the next row instead, and the exit code erases both rows. A prompt
  // longer than the row wraps, and the line goes on behind it.
  struct Case {
    int16_t columns;
    size_t promptLength;
    bool lineOnItsOwnRow;
  };
  std::vector<Case> cases;
  for (const int16_t columns : {int16_t{40}, int16_t{60}}) {
    for (int lastColumn = columns - 7; lastColumn < columns; ++lastColumn) {
      cases.push_back({columns, static_cast<size_t>(lastColumn + 1), lastColumn >= columns - 6});
    }
  }
  cases.push_back({40, 67, false});  // the longest DOS path wraps onto a second row
  cases.push_back({40, 40 + 35, true});

  for (const Case& c : cases) {
    for (const int16_t startRow : {int16_t{6}, int16_t{24}}) {
      SCOPED_TRACE(std::to_string(c.columns) + " columns, a prompt of " +
                   std::to_string(c.promptLength) + ", started on row " + std::to_string(startRow));
      const std::string directory = directoryFor(c.promptLength);
      const std::string prompt = directory + ">";
      ASSERT_EQ(prompt.size(), c.promptLength);
      // The prompt as the screen shows it, a row at a time.
      std::vector<std::string> promptRows;
      for (size_t at = 0; at < prompt.size(); at += static_cast<size_t>(c.columns)) {
        promptRows.push_back(prompt.substr(at, static_cast<size_t>(c.columns)));
      }
      const bool filled = prompt.size() % static_cast<size_t>(c.columns) == 0;
      auto promptAndLine = [&](const std::string& line) {
        std::vector<std::string> rows = promptRows;
        if (c.lineOnItsOwnRow || filled) {
          rows.push_back(line);
        } else {
          rows.back() += line;
        }
        return rows;
      };

      SimulatedPc pc(25, c.columns);
      pc.setScreen({"earlier output"});
      pc.setCurrentDirectory(directory);
      pc.setCursor(startRow, 0);
      pc.type("a:");
      pc.type(enterKey);
      pc.type("####");
      Scrolled expected{25, std::vector<std::string>(static_cast<size_t>(startRow - 1))};
      expected.written[0] = "earlier output";
      for (const std::string& row : promptAndLine("a:")) expected.written.push_back(row);
      expected.written.push_back("Invalid drive specification");
      expected.written.push_back("");
      const size_t lastPromptRow = expected.written.size();
      for (const std::string& row : promptAndLine("####")) expected.written.push_back(row);
      {
        SimulatedPc typed = pc;
        typed.runDecoy();
        EXPECT_EQ(typed.screen(), expected.screen());
        const int lastRow = expected.rowOf(expected.written.size() - 1);
        const int lineColumn =
            c.lineOnItsOwnRow || filled
                ? 0
                : static_cast<int>(prompt.size() % static_cast<size_t>(c.columns));
        EXPECT_EQ(typed.cursor(), std::make_pair(lastRow, lineColumn + 4));
      }
      pc.type(enterKey);
      const DecoyRun run = pc.runDecoy();
      EXPECT_TRUE(run.ended);
      // Every row of the last prompt and its line blank; the cursor on the
      // row above, where the real prompt comes back after its line end.
      std::vector<std::string> ended = expected.screen();
      for (size_t row = lastPromptRow; row < expected.written.size(); ++row) {
        ended[static_cast<size_t>(expected.rowOf(row))].clear();
      }
      EXPECT_EQ(pc.screen(), ended);
      EXPECT_EQ(pc.cursor(), std::make_pair(expected.rowOf(lastPromptRow - 1), 0));
    }
  }
}

}  // namespace
}  // namespace zudu
