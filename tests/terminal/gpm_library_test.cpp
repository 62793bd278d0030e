// zudu's own declarations of libgpm, which it loads at run time, against the
// library's header: a difference would read gpm's events wrongly.
#include "platform/terminal/gpm_library.h"

#include <gpm.h>
#include <gtest/gtest.h>
#include <stddef.h>

namespace zudu {
namespace {

// Equal size and equal offsets together pin the layout, so a request filled in through one
// declaration can be read through the other. Only where the members start is compared, not their
// types.
TEST(GpmLibrary, TheConnectionRequestIsLaidOutAsTheHeaderSays) {
  EXPECT_EQ(sizeof(gpm::Connect), sizeof(Gpm_Connect));
  EXPECT_EQ(offsetof(gpm::Connect, eventMask), offsetof(Gpm_Connect, eventMask));
  EXPECT_EQ(offsetof(gpm::Connect, defaultMask), offsetof(Gpm_Connect, defaultMask));
  EXPECT_EQ(offsetof(gpm::Connect, minMod), offsetof(Gpm_Connect, minMod));
  EXPECT_EQ(offsetof(gpm::Connect, maxMod), offsetof(Gpm_Connect, maxMod));
  EXPECT_EQ(offsetof(gpm::Connect, pid), offsetof(Gpm_Connect, pid));
  EXPECT_EQ(offsetof(gpm::Connect, vc), offsetof(Gpm_Connect, vc));
}

TEST(GpmLibrary, TheEventIsLaidOutAsTheHeaderSays) {
  EXPECT_EQ(sizeof(gpm::Event), sizeof(Gpm_Event));
  EXPECT_EQ(offsetof(gpm::Event, buttons), offsetof(Gpm_Event, buttons));
  EXPECT_EQ(offsetof(gpm::Event, x), offsetof(Gpm_Event, x));
  EXPECT_EQ(offsetof(gpm::Event, y), offsetof(Gpm_Event, y));
  EXPECT_EQ(offsetof(gpm::Event, type), offsetof(Gpm_Event, type));
  // The type member is an enumeration in gpm's header, and the compiler chooses how wide that is.
  // An equal offset alone would not show that both sides read the same number of bytes.
  EXPECT_EQ(sizeof(gpm::Event::type), sizeof(Gpm_Event::type));
  EXPECT_EQ(offsetof(gpm::Event, wdy), offsetof(Gpm_Event, wdy));
}

// A field in the right place still misleads if its numbers mean something else, so the values kept
// in type and buttons must match as well.
TEST(GpmLibrary, TheEventTypesAndButtonsAreTheHeaders) {
  EXPECT_EQ(gpm::move, GPM_MOVE);
  EXPECT_EQ(gpm::drag, GPM_DRAG);
  EXPECT_EQ(gpm::down, GPM_DOWN);
  EXPECT_EQ(gpm::up, GPM_UP);
  EXPECT_EQ(gpm::leftButton, GPM_B_LEFT);
  EXPECT_EQ(gpm::middleButton, GPM_B_MIDDLE);
  EXPECT_EQ(gpm::rightButton, GPM_B_RIGHT);
}

}  // namespace
}  // namespace zudu
