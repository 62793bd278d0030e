/*
 * Pins down how Text behaves at its edges: equality by length and bytes, a fixed capacity, and
 * requests beyond its ends.
 */
#include "shell/text.h"

#include <gtest/gtest.h>

#include <string>

namespace zudu {
namespace {

TEST(Text, ComparesLengthAndEveryByte) {
  EXPECT_EQ(Text("DIR"), Text("DIR"));
  EXPECT_NE(Text("DIR"), Text("dir"));
  EXPECT_NE(Text("DIR"), Text("DIR "));
  EXPECT_EQ(Text(), Text(""));
  // A NUL byte is a character like any other.
  EXPECT_NE(Text("A\0B", 3), Text("A"));
}

TEST(Text, AppendsStopAtTheCapacity) {
  // Construction already cuts the 300 characters to the capacity; the appends then find no room,
  // and a last 'x' shows that neither overwrote the end.
  const std::string long300(300, 'x');
  Text text(long300.c_str());
  EXPECT_EQ(text.length(), Text::capacity);
  text.append('y');
  text.append(Text("more"));
  EXPECT_EQ(text.length(), Text::capacity);
  EXPECT_EQ(text.last(), 'x');
}

TEST(Text, FirstAndRemoveLastStayInBounds) {
  EXPECT_EQ(Text("C:\\DOS").first(2), Text("C:"));
  EXPECT_EQ(Text("C").first(2), Text("C"));
  EXPECT_EQ(Text().first(2), Text());
  Text empty;
  empty.removeLast();
  EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
}  // namespace zudu
