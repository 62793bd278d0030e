// The line editor, called directly as the prompt loop calls it, and with the
// limits and modes the prompt loop never uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_matchers.h"
#include "shell/decoy.h"
#include "simulated/simulated_pc.h"

namespace zudu {
namespace {

// The outcome of one edit; when the key script runs out before the editor returns, `returned` is
// false and `result` is empty.
struct Edit {
  Text result;
  bool returned;
};

// Edits at row 5 behind `prompt`, with the prompt loop's arguments unless
// given others.
Edit editBehind(SimulatedPc& pc, const std::string& prompt, int16_t maxLength = longestCommandLine,
                bool acceptWhenFull = false) {
  pc.setScreen(screenFrom(5, {prompt}));
  // With no position in the options the editor starts at the cursor, so the cursor has to stand
  // right behind the prompt; setScreen does not move it.
  pc.setCursor(5, static_cast<int16_t>(prompt.size()));
  try {
    const Text noLeadText{};
    const LineOptions options{
        .leadText = noLeadText, .maxLength = maxLength, .acceptWhenFull = acceptWhenFull};
    return {readCommandLine(pc, options).text, true};
  } catch (const InputExhausted&) {
    // SimulatedPc throws when the editor waits with no key left, so an edit that never ends
    // becomes a value to check.
    return {Text(), false};
  }
}

const Key upArrow = Key::extended(72);
const Key f1 = Key::extended(59);

TEST(ReadCommandLine, TypingAndBackspace) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string result;
    // Compared with rowText, which cuts trailing blanks: for the typed " a " only `column` shows
    // the last blank, 4 + 3 = 7.
    std::string row;
    int column;
  };
  const Key bs = backspaceKey;
  const Case cases[] = {
      {"typed line", {keyOf('d'), keyOf('i'), keyOf('r')}, "dir", "C:\\>dir", 7},
      {"empty line", {}, "", "C:\\>", 4},
      {"backspace on empty line keeps the prompt", {bs, bs}, "", "C:\\>", 4},
      {"backspace after one character", {keyOf('a'), bs}, "", "C:\\>", 4},
      {"backspace mid-line", {keyOf('a'), keyOf('b'), bs, keyOf('c')}, "ac", "C:\\>ac", 6},
      {"blanks stay", {keyOf(' '), keyOf('a'), keyOf(' ')}, " a ", "C:\\> a", 7},
      {"ignored keys are silent",
       {keyOf('a'), upArrow, f1, keyOf(9), keyOf(1), keyOf(31), keyOf(127), Key::ordinary(128),
        Key::ordinary(255), Key::extended(3), keyOf('b')},
       "ab",
       "C:\\>ab",
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedPc pc;
    for (const Key& key : c.keys) pc.type(key);
    pc.type(enterKey);
    const Edit edit = editBehind(pc, "C:\\>");
    ASSERT_TRUE(edit.returned);
    EXPECT_EQ(text(edit.result), c.result);
    EXPECT_EQ(pc.rowText(5), c.row);
    EXPECT_EQ(pc.cursor(), std::make_pair(5, c.column));
    EXPECT_TRUE(pc.tones().empty());
  }
}

TEST(ReadCommandLine, TypeAheadIsDiscardedButLaterKeysCount) {
  SimulatedPc pc;
  // typeAhead fills the keyboard buffer before the editor starts, while 'n' comes only after ten
  // polls have been counted; a result of "n" shows that just the keys already buffered were thrown
  // away.
  pc.typeAhead("old");
  pc.typeAfterPolls(10, keyOf('n'));
  pc.type(enterKey);
  const Edit edit = editBehind(pc, "C:\\>");
  EXPECT_EQ(text(edit.result), "n");
}

TEST(ReadCommandLine, EscBlanksTheTypedText) {
  for (const std::string typed : {"", "abc"}) {
    SCOPED_TRACE("typed \"" + typed + "\"");
    SimulatedPc pc;
    pc.type(typed);
    pc.type(escKey);
    const Edit edit = editBehind(pc, "C:\\DOS>");
    ASSERT_TRUE(edit.returned);
    EXPECT_EQ(edit.result, Text("\x1b"));
    EXPECT_EQ(pc.rowText(5), "C:\\DOS>");
    EXPECT_EQ(pc.cursor(), std::make_pair(5, 8));
  }
}

TEST(ReadCommandLine, FullLineSoundsTheToneForEveryOtherKey) {
  // A 4-character prompt leaves room for 74: the last lands in column 77.
  SimulatedPc pc;
  pc.type(std::string(74, 'x'));
  pc.type(keyOf('y'));
  pc.type(upArrow);  // dropped silently on a line with room; on a full one it sounds
  pc.type(keyOf(9));
  pc.type(backspaceKey);
  pc.type(keyOf('z'));
  pc.type(enterKey);
  const Edit edit = editBehind(pc, "C:\\>");
  EXPECT_EQ(text(edit.result), std::string(73, 'x') + "z");
  EXPECT_EQ(pc.rowText(5), "C:\\>" + std::string(73, 'x') + "z");
  EXPECT_EQ(pc.cursor(), std::make_pair(5, 78));
  // The three tones are for 'y', the up arrow and Tab. Backspace sounds none and frees one place,
  // which 'z' takes, so the line is 73 + 1 characters long and the cursor is back at 4 + 74 = 78.
  ASSERT_EQ(pc.tones().size(), 3u);
  for (const ToneRecord& tone : pc.tones()) {
    EXPECT_EQ(tone.durationMs, 60);
    EXPECT_EQ(tone.frequencyHz, 875);
  }
}

TEST(ReadCommandLine, KeysTypedDuringTheToneAreKeptInOrder) {
  SimulatedPc pc;
  pc.type(std::string(74, 'x'));
  pc.type(keyOf('y'));  // the tone starts at time 0 and lasts two ticks
  // All four keys fall due before the first tone ends at 2 * 55 = 110 ms and wait in the buffer.
  // Backspace then makes room for 'a', 'b' meets a full line and sounds the second tone at 110,
  // and Enter ends the edit.
  pc.typeAtTime(20, backspaceKey);
  pc.typeAtTime(40, keyOf('a'));
  pc.typeAtTime(60, keyOf('b'));
  pc.typeAtTime(80, enterKey);
  const Edit edit = editBehind(pc, "C:\\>");
  EXPECT_EQ(text(edit.result), std::string(73, 'x') + "a");
  ASSERT_EQ(pc.tones().size(), 2u);  // 'b' found the line full again
  EXPECT_EQ(pc.tones()[1].startedAtMs, 110u);
}

// The limit in force is the smaller of maxLength and 78 minus the start column: 78 at column 4
// becomes 74, 10 stays 10. A room of zero still sounds for every character typed, unlike the
// negative room in the next test.
TEST(ReadCommandLine, ClampsTheLimitToTheRoomLeft) {
  struct Case {
    const char* name;
    int startColumn;
    int16_t maxLength;
    size_t accepted;
  };
  const Case cases[] = {
      {"prompt loop's 78 at column 4", 4, 78, 74},
      {"a smaller limit stays", 4, 10, 10},
      {"exactly the room left", 7, 71, 71},
      {"column 78 leaves no room", 78, 78, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedPc pc;
    pc.type(std::string(80, 'x'));
    pc.type(enterKey);
    const Edit edit = editBehind(pc, std::string(c.startColumn, '>'), c.maxLength);
    EXPECT_EQ(edit.result.length(), c.accepted);
    EXPECT_EQ(pc.tones().size(), 80 - c.accepted);
    EXPECT_EQ(pc.cursor(), std::make_pair(5, c.startColumn + static_cast<int>(c.accepted)));
  }
}

// Column 79 leaves 78 - 79 = -1 places, and a limit of -5 is negative already. Every key before
// Enter is then swallowed without echo or tone, and Esc does not end the edit either.
TEST(ReadCommandLine, NegativeRoomTakesNothingAndWaitsForEnter) {
  struct Case {
    const char* name;
    int startColumn;
    int16_t maxLength;
  };
  const Case cases[] = {{"start at column 79", 79, 78}, {"negative limit", 4, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedPc pc;
    pc.type("ab");
    pc.type(escKey);
    pc.type(backspaceKey);
    pc.type(enterKey);
    const std::string prompt(c.startColumn, '>');
    const Edit edit = editBehind(pc, prompt, c.maxLength);
    ASSERT_TRUE(edit.returned);
    EXPECT_TRUE(edit.result.isEmpty());
    EXPECT_EQ(pc.rowText(5), prompt);
    EXPECT_EQ(pc.cursor(), std::make_pair(5, c.startColumn));
    EXPECT_TRUE(pc.tones().empty());

    // No key is scripted here, so a single wait would throw and leave `returned` false; a true
    // value shows that acceptWhenFull came back at once.
    SimulatedPc atOnce;
    const Edit immediate = editBehind(atOnce, prompt, c.maxLength, true);
    ASSERT_TRUE(immediate.returned);
    EXPECT_TRUE(immediate.result.isEmpty());
  }
}

TEST(ReadCommandLine, AcceptWhenFullReturnsWithoutEnter) {
  SimulatedPc pc;
  pc.type("abc");
  pc.type("d");  // never read
  const Edit edit = editBehind(pc, "C:\\>", 3, true);
  ASSERT_TRUE(edit.returned);
  EXPECT_EQ(text(edit.result), "abc");
  EXPECT_EQ(pc.cursor(), std::make_pair(5, 7));

  // With a limit of 0 the line is full before the first key, so the editor must return without
  // waiting for input even once.
  SimulatedPc zero;
  const Edit empty = editBehind(zero, "C:\\>", 0, true);
  ASSERT_TRUE(empty.returned);
  EXPECT_TRUE(empty.result.isEmpty());
  EXPECT_EQ(zero.waitCount(), 0u);
}

TEST(ReadCommandLine, ExplicitPositionPrintsTheLeadText) {
  SimulatedPc pc;
  pc.type("ok\r");
  const Text lead = "Name: ";
  const Text result =
      readCommandLine(pc,
                      {.leadText = lead, .placed = true, .row = 3, .column = 10, .maxLength = 20})
          .text;
  EXPECT_EQ(text(result), "ok");
  EXPECT_EQ(pc.rowText(3), "          Name: ok");
  EXPECT_EQ(pc.cursor(), std::make_pair(3, 18));

  // The top left is a place like any other, not "at the cursor".
  SimulatedPc top;
  top.setCursor(5, 5);
  top.type("x\r");
  // Row and column are left at their defaults, which here mean the top left; `placed` alone tells
  // the editor to go there and not stay at the cursor on row 5.
  const EditedLine atTopLeft = readCommandLine(top, {.leadText = lead, .placed = true});
  EXPECT_EQ(text(atTopLeft.text), "x");
  EXPECT_EQ(atTopLeft.firstRow, 0);
  EXPECT_EQ(top.rowText(0), "Name: x");
  EXPECT_EQ(top.rowText(5), "");
}

// Only the space is trimmed: a tab stops the trimming, so "a \t " loses its last blank and keeps
// the one before the tab.
TEST(TrimTrailingSpaces, RemovesOnlyTrailingBlanks) {
  struct Case {
    Text line;
    Text trimmed;
  };
  const Case cases[] = {
      {"dir   ", "dir"},     {"   ", ""},    {"", ""},
      {"  cd x ", "  cd x"}, {"a\t", "a\t"}, {"a \t ", "a \t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + text(c.line) + "\"");
    EXPECT_EQ(trimTrailingSpaces(c.line), c.trimmed);
  }
}

}  // namespace
}  // namespace zudu
