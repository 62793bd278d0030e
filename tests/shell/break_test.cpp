// A break shows "Break" on a line of its own; on the blank screen, where the
// blanker parks the cursor off the screen, at the top left instead.
#include <gtest/gtest.h>

#include "screen_matchers.h"
#include "shell/decoy.h"
#include "simulated/simulated_pc.h"

namespace zudu {
namespace {

TEST(ShowBreak, BelowTheLineAtThePrompt) {
  SimulatedPc pc;
  pc.setScreen({"C:\\DOS>dir"});
  pc.setCursor(0, 10);
  showBreak(pc);
  EXPECT_EQ(pc.screen(), screenOf({"C:\\DOS>dir", "Break"}));
  EXPECT_EQ(pc.cursor(), std::make_pair(2, 0));
  EXPECT_TRUE(pc.cursorShown());
}

TEST(ShowBreak, AtTheTopOfTheBlankScreenWithTheCursorShown) {
  SimulatedPc pc;
  pc.setScreen({"C:\\DOS>"});
  pc.setCursor(0, 7);
  // The screen as the blanker leaves it.
  pc.setCursorVisible(false);
  pc.clearScreen();
  pc.locate(25, 85);
  showBreak(pc);
  EXPECT_EQ(pc.screen(), screenOf({"Break"}));
  EXPECT_EQ(pc.cursor(), std::make_pair(1, 0));
  EXPECT_TRUE(pc.cursorShown());
}

}  // namespace
}  // namespace zudu
