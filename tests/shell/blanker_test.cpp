// The blanker wakes on a key, a button, or the mouse moved more than 40
// grid units from where it stood at blanking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_matchers.h"
#include "shell/decoy.h"
#include "simulated/simulated_pc.h"

namespace zudu {
namespace {

// On 80 by 25 a column is 12.8 units and a row 30.72.
int16_t columnsToUnits(double columns) {
  // The cast drops the fraction, so 3 columns give 38 (from 38.4) and 4 give 51 (from 51.2), one
  // on each side of the limit of 40.
  return static_cast<int16_t>(columns * 12.8);
}
// Also truncated: 1 row gives 30, below the limit, and 2 rows give 61 (from 61.44), above it.
int16_t rowsToUnits(double rows) {
  return static_cast<int16_t>(rows * 30.72);
}

struct Blanking {
  bool woke;
  uint64_t passes;
};

// Runs the blanker over the input the caller has scripted. A normal return of blankScreen means it
// woke; InputExhausted means the script ended while it was still waiting, which is how a test sees
// that nothing woke it. The text and cursor set first give the blanking something to erase and
// move.
Blanking blank(SimulatedPc& pc, uint16_t underWindows = 0) {
  pc.setScreen({"C:\\DOS>dir", "Bad command or file name", "", "C:\\DOS>"});
  pc.setCursor(3, 7);
  Decoy decoy(pc, pc, defaultExitCode);
  decoy.underWindows = underWindows;
  try {
    blankScreen(decoy);
    return {true, pc.pollCount()};
  } catch (const InputExhausted&) {
    // Still blank when the script ran out: the screen must be too.
    EXPECT_EQ(pc.screen(), screenOf({}));
    EXPECT_FALSE(pc.cursorShown());
    // One row below the last and five columns past the right edge of an 80 by 25 screen.
    EXPECT_EQ(pc.cursor(), std::make_pair(25, 85));
    return {false, pc.pollCount()};
  }
}

TEST(BlankScreen, MouseMovesWakeOnlyPastTheDistance) {
  struct Case {
    const char* name;
    int16_t dx, dy;
    bool wakes;
  };
  // The limit itself does not wake: 40 stays blank and 41 wakes. Each axis is measured on its own,
  // as the case of 40 and -40 shows: the straight line between those points is about 57 units, yet
  // the screen stays blank.
  const Case cases[] = {
      {"three columns right", columnsToUnits(3), 0, false},
      {"three columns left", static_cast<int16_t>(-columnsToUnits(3)), 0, false},
      {"one row down", 0, rowsToUnits(1), false},
      {"one row up", 0, static_cast<int16_t>(-rowsToUnits(1)), false},
      {"four columns right", columnsToUnits(4), 0, true},
      {"four columns left", static_cast<int16_t>(-columnsToUnits(4)), 0, true},
      {"two rows down", 0, rowsToUnits(2), true},
      {"two rows up", 0, static_cast<int16_t>(-rowsToUnits(2)), true},
      {"exactly 40 units", 40, -40, false},
      {"41 units", 41, 0, true},
      {"-41 units", 0, -41, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedPc pc;
    pc.setMousePosition(500, 400);
    pc.moveMouse(static_cast<int16_t>(500 + c.dx), static_cast<int16_t>(400 + c.dy));
    EXPECT_EQ(blank(pc).woke, c.wakes);
  }
}

// The distance is taken from the position at blanking, not from the previous move. Steps of 10 up
// to 540 end exactly 40 away and stay blank; one more step, to 550, makes 50 and wakes, though no
// single step was longer than 10. A reference that followed the pointer would miss the second run.
TEST(BlankScreen, CreepingMovesAddUpFromTheReference) {
  SimulatedPc pc;
  pc.setMousePosition(500, 400);
  for (int16_t x = 510; x <= 540; x += 10) pc.moveMouse(x, 400);
  EXPECT_FALSE(blank(pc).woke);

  SimulatedPc creeping;
  creeping.setMousePosition(500, 400);
  for (int16_t x = 510; x <= 550; x += 10) creeping.moveMouse(x, 400);
  EXPECT_TRUE(blank(creeping).woke);
}

TEST(BlankScreen, PushingAgainstAnEdgeDoesNotWakeButMovingBackDoes) {
  SimulatedPc pc;
  pc.setMousePosition(0, 0);
  pc.moveMouse(0, 0);  // the driver keeps the pointer at the edge
  pc.moveMouse(0, 0);
  EXPECT_FALSE(blank(pc).woke);

  SimulatedPc back;
  back.setMousePosition(0, 0);
  back.moveMouse(0, 0);
  // 41 units from the edge, because pushing against it left the reference at 0.
  back.moveMouse(41, 0);
  EXPECT_TRUE(blank(back).woke);
}

TEST(BlankScreen, KeysAndButtonsWakeAndAreSwallowed) {
  struct Case {
    const char* name;
    Key key;
    bool waiting;  // already in the buffer at blanking
  };
  const Case cases[] = {
      {"waiting key", keyOf('a'), true}, {"Esc", escKey, false},
      {"Enter", enterKey, false},        {"arrow", Key::extended(72), false},
      {"F1", Key::extended(59), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedPc pc;
    if (c.waiting)
      pc.typeAhead(c.key);
    else
      pc.type(c.key);
    const Blanking blanking = blank(pc);
    EXPECT_TRUE(blanking.woke);
    // A key already in the buffer is found on the first pass; a scripted one arrives only after
    // that pass has found nothing, so it takes a second.
    EXPECT_EQ(blanking.passes, c.waiting ? 1u : 2u);
    // The waking key must be taken out of the buffer, or it would turn up at the prompt
    // afterwards.
    EXPECT_EQ(pc.keysWaiting(), 0u);
  }

  SimulatedPc held;
  held.setButtons(leftButton);  // held before blanking: the first pass wakes
  // Takes up the scripted press before blank is called, so the button is already down when the
  // first pass looks.
  held.waitForInput();
  EXPECT_EQ(blank(held).passes, 1u);
  SimulatedPc clicked;
  clicked.setButtons(rightButton);
  EXPECT_TRUE(blank(clicked).woke);
}

// Moves and buttons are scripted in both runs but must count for nothing once the mouse is
// removed. The first run therefore ends with its script used up, and the second wakes on the key
// that follows the button.
TEST(BlankScreen, WithoutAMouseOnlyAKeyWakes) {
  SimulatedPc pc;
  pc.removeMouse();
  pc.moveMouse(1000, 700);
  pc.setButtons(leftButton | middleButton);
  EXPECT_FALSE(blank(pc).woke);

  SimulatedPc keyed;
  keyed.removeMouse();
  keyed.setButtons(leftButton);
  keyed.type("k");
  EXPECT_TRUE(blank(keyed).woke);
}

TEST(BlankScreen, WakesToAnEmptyScreenWithTheCursorOnRowOne) {
  SimulatedPc pc;
  pc.setCursorShape(11, 12);
  pc.type("k");
  ASSERT_TRUE(blank(pc).woke);
  EXPECT_EQ(pc.screen(), screenOf({}));
  EXPECT_EQ(pc.cursor(), std::make_pair(1, 0));
  EXPECT_TRUE(pc.cursorShown());
  // Hiding the cursor while blank must not lose the shape it had before.
  EXPECT_EQ(pc.cursorStartLine(), 11);
  EXPECT_EQ(pc.cursorEndLine(), 12);
  EXPECT_TRUE(pc.commandsRun().empty());
}

// A nonzero underWindows makes waking show the version text from row 0: its first line end leaves
// row 0 empty, the version stands on row 1, and the two line ends after it bring the cursor to row
// 3.
TEST(BlankScreen, WakingUnderWindowsShowsVerAgain) {
  SimulatedPc pc;
  pc.setInterpreterVersionText("\r\nWindows 95. [Version 4.00.950]\r\n\r\n");
  pc.type("k");
  ASSERT_TRUE(blank(pc, 1).woke);
  EXPECT_EQ(pc.screen(), screenOf({"", "Windows 95. [Version 4.00.950]"}));
  EXPECT_EQ(pc.cursor(), std::make_pair(3, 0));
}

// The script holds no exit code, so the run stops at the prompt with ended false. With 0x0003 the
// decoy acts as under Windows: its prompt names C:\WINDOWS instead of the current directory, and
// since the removed interpreter gives no version text, the prompt stands on row 0 rather than row
// 1.
TEST(BlankScreen, WholeDecoyComesBackWithItsPrompt) {
  for (const int windowsAx : {0x1600, 0x0003}) {
    SCOPED_TRACE(testing::Message() << "AX=" << std::hex << windowsAx);
    SimulatedPc pc;
    pc.setScreen({"C:\\DOS>zudu"});
    pc.setCursor(1, 0);
    pc.setCurrentDirectory("C:\\DOS");
    pc.setWindowsCheckResult(static_cast<uint16_t>(windowsAx));
    pc.removeInterpreter();
    pc.type("dir\r");
    pc.type(escKey);
    pc.type(Key::extended(80));
    pc.type("x");
    EXPECT_FALSE(pc.runDecoy().ended);
    // The waking key is swallowed; the next one is typed at the prompt.
    if (windowsAx == 0x1600) {
      EXPECT_EQ(pc.screen(), screenOf({"", "C:\\DOS>x"}));
    } else {
      EXPECT_EQ(pc.screen(), screenOf({"C:\\WINDOWS>x"}));
    }
  }
}

}  // namespace
}  // namespace zudu
