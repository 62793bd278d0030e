// The simulated PC must write like the BIOS teletype, or every screen the
// shell tests compare means nothing.
#include "simulated/simulated_pc.h"

#include <gtest/gtest.h>

#include <string>

#include "screen_matchers.h"

namespace zudu {
namespace {

TEST(SimulatedPc, EightyCharactersOnTheLastRowScrollOnce) {
  SimulatedPc pc;
  pc.setScreen({"top", "second"});
  pc.setCursor(24, 0);
  // The 80th character fills column 79 and moves the cursor on at once, past the last row; that
  // one scroll drops "top", lifts the row of x to 23 and leaves the cursor at the start of row 24.
  pc.printText(std::string(80, 'x').c_str());
  std::vector<std::string> expected = screenOf({"second"});
  expected[23] = std::string(80, 'x');
  EXPECT_EQ(pc.screen(), expected);
  EXPECT_EQ(pc.cursor(), std::make_pair(24, 0));
}

TEST(SimulatedPc, BackspaceMovesLeftAndErasesNothing) {
  SimulatedPc pc;
  pc.setScreen({"0123456789AB"});
  pc.setCursor(0, 10);
  // The usual rubout: left to column 9, a blank over the '9', left again. At the top left,
  // backspace has nowhere to go.
  pc.printText("\b \b");
  EXPECT_EQ(pc.rowText(0), "012345678 AB");
  EXPECT_EQ(pc.cursorColumn(), 9);
  pc.setCursor(0, 0);
  pc.printText("\b");
  EXPECT_EQ(pc.cursor(), std::make_pair(0, 0));
}

TEST(SimulatedPc, CarriageReturnAndLineFeedAreSeparate) {
  SimulatedPc pc;
  pc.setCursor(3, 5);
  // The line feed keeps the column: after 'c' the cursor is in column 1, so 'd' lands in column 1
  // of the next row.
  pc.printText("ab\rc\nd");
  EXPECT_EQ(pc.rowText(3), "c    ab");
  EXPECT_EQ(pc.rowText(4), " d");
  EXPECT_EQ(pc.cursor(), std::make_pair(4, 2));
}

TEST(SimulatedPc, WritingColumn79WrapsAtOnce) {
  SimulatedPc pc;
  pc.setCursor(2, 78);
  pc.printText("ab");
  EXPECT_EQ(pc.cursor(), std::make_pair(3, 0));
  pc.printText("c");
  EXPECT_EQ(pc.rowText(2), std::string(78, ' ') + "ab");
  EXPECT_EQ(pc.rowText(3), "c");
}

TEST(SimulatedPc, OutputOffTheScreenChangesNothingVisible) {
  SimulatedPc pc;
  pc.setScreen({"keep"});
  pc.locate(25, 85);
  // With the cursor off the screen even the line end must not scroll.
  pc.printText("hidden\r\n");
  pc.clearToLineEnd();
  EXPECT_EQ(pc.screen(), screenOf({"keep"}));
}

TEST(SimulatedPc, ClearsUseTheGreyAttribute) {
  SimulatedPc pc;
  pc.setScreen({"abcdef"});
  pc.setCursor(0, 2);
  pc.clearToLineEnd();
  EXPECT_EQ(pc.rowText(0), "ab");
  EXPECT_EQ(pc.cursor(), std::make_pair(0, 2));
  EXPECT_EQ(pc.cell(0, 3).attribute, 0x07);
  pc.clearScreen();
  EXPECT_EQ(pc.screen(), screenOf({}));
  EXPECT_EQ(pc.cursor(), std::make_pair(0, 0));
}

TEST(SimulatedPc, ScriptedKeysArriveInOrderAtTheirTriggers) {
  SimulatedPc pc;
  pc.typeAhead("a");
  pc.type("b");
  pc.typeAtTime(500, keyOf('c'));
  EXPECT_EQ(pc.pollKey(), keyOf('a'));
  // 'b' is not there yet: it was scripted with type and needs a wait, while typeAhead put 'a'
  // straight into the buffer.
  EXPECT_TRUE(pc.pollKey().isEmpty());
  pc.waitForInput();
  EXPECT_EQ(pc.pollKey(), keyOf('b'));
  pc.waitForInput();
  // Waiting for the timed key moves the clock straight to 500.
  EXPECT_EQ(pc.clockMs(), 500u);
  EXPECT_EQ(pc.pollKey(), keyOf('c'));
  EXPECT_THROW(pc.waitForInput(), InputExhausted);
}

TEST(SimulatedPc, ToneAdvancesTheClockByWholeTicksAndKeepsKeys) {
  SimulatedPc pc;
  pc.typeAtTime(30, keyOf('x'));
  pc.typeAtTime(100, keyOf('y'));
  pc.playTone(60, 875);  // 60 / 55 + 1 = 2 ticks
  EXPECT_EQ(pc.clockMs(), 110u);
  EXPECT_EQ(pc.keysWaiting(), 2u);
  // A tone of no length is recorded but takes no time, so the clock stays at 110.
  pc.playTone(0, 875);
  EXPECT_EQ(pc.clockMs(), 110u);
  ASSERT_EQ(pc.tones().size(), 2u);
  EXPECT_EQ(pc.tones()[0], (ToneRecord{60, 875, 0}));
}

TEST(SimulatedPc, AbsentMouseReadsZero) {
  SimulatedPc pc;
  pc.setMousePosition(100, 200);
  pc.removeMouse();
  // Both events are still queued and use up one wait each; only the readings stay at zero.
  pc.moveMouse(300, 300);
  pc.setButtons(leftButton);
  pc.waitForInput();
  pc.waitForInput();
  EXPECT_EQ(pc.mouseX(), 0);
  EXPECT_EQ(pc.mouseY(), 0);
  EXPECT_EQ(pc.mouseButtons(), 0);
}

}  // namespace
}  // namespace zudu
