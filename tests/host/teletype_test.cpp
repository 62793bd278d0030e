// The PC's writing rules on a small screen: where each character lands,
// where the cursor ends, when the screen scrolls, and that a cursor outside
// the screen changes nothing.
#include "pc/teletype.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zudu {
namespace {

// A screen that shows what it is told, and counts the scrolls and cursor
// moves.
class RecordingScreen final : public TeletypeScreen {
 public:
  explicit RecordingScreen(std::vector<std::string> rows) : rows_(std::move(rows)) {}

  void putCell(int16_t row, int16_t column, uint8_t character) override {
    ASSERT_GE(row, 0);
    ASSERT_LT(row, static_cast<int>(rows_.size()));
    ASSERT_GE(column, 0);
    ASSERT_LT(column, static_cast<int>(rows_[0].size()));
    rows_[row][column] = static_cast<char>(character);
  }
  void scrollUp() override {
    rows_.erase(rows_.begin());
    rows_.push_back(std::string(rows_[0].size(), '.'));
    ++scrolls;
  }
  void moveCursor(int16_t row, int16_t column) override { cursor = {row, column}; }

  const std::vector<std::string>& rows() const { return rows_; }
  int scrolls = 0;
  std::pair<int, int> cursor = {-1, -1};

 private:
  std::vector<std::string> rows_;
};

struct TeletypeCase {
  const char* name;
  std::pair<int, int> start;
  std::string bytes;
  std::vector<std::string> screen;
  std::pair<int, int> cursor;
  int scrolls;
};

TEST(Teletype, WritesByThePcsRules) {
  // Three rows of five columns, "abcde" / "fghij" / "klmno" before each case.
  const std::vector<TeletypeCase> cases = {
      {"a character at the cursor", {1, 1}, "X", {"abcde", "fXhij", "klmno"}, {1, 2}, 0},
      {"the last column wraps at once", {0, 3}, "XY", {"abcXY", "fghij", "klmno"}, {1, 0}, 0},
      {"the wrap goes on on the next row", {0, 4}, "XY", {"abcdX", "Yghij", "klmno"}, {1, 1}, 0},
      {"the last cell scrolls", {2, 4}, "X", {"fghij", "klmnX", "....."}, {2, 0}, 1},
      {"BS moves left and erases nothing", {1, 3}, "\b", {"abcde", "fghij", "klmno"}, {1, 2}, 0},
      {"BS stops at column 0", {1, 0}, "\b\bX", {"abcde", "Xghij", "klmno"}, {1, 1}, 0},
      {"BS does not go back over a wrap", {1, 0}, "\b", {"abcde", "fghij", "klmno"}, {1, 0}, 0},
      {"BS, blank, BS blanks a cell", {0, 3}, "\b \b", {"ab de", "fghij", "klmno"}, {0, 2}, 0},
      {"CR goes to column 0", {1, 3}, "\rX", {"abcde", "Xghij", "klmno"}, {1, 1}, 0},
      {"LF goes down and keeps the column", {0, 2}, "\nX", {"abcde", "fgXij", "klmno"}, {1, 3}, 0},
      {"LF on the last row scrolls", {2, 2}, "\nX", {"fghij", "klmno", "..X.."}, {2, 3}, 1},
      {"CR LF on the last row", {2, 3}, "\r\n", {"fghij", "klmno", "....."}, {2, 0}, 1},
      {"a long run from the last row",
       {2, 0},
       "123456789012",
       {"12345", "67890", "12..."},
       {2, 2},
       2},
      {"BEL shows nothing and stays", {1, 1}, "\aX", {"abcde", "fXhij", "klmno"}, {1, 2}, 0},
      {"other control characters are glyphs",
       {1, 1},
       "\x01\x1b",
       {"abcde", "f\x01\x1bij", "klmno"},
       {1, 3},
       0},
      {"parked below the last row", {3, 0}, "XY\r\n\b", {"abcde", "fghij", "klmno"}, {3, 0}, 0},
      {"parked past the last column", {1, 5}, "X\n\r", {"abcde", "fghij", "klmno"}, {1, 5}, 0},
      {"parked far off", {3, 10}, "hidden\r\n", {"abcde", "fghij", "klmno"}, {3, 10}, 0},
      {"parked above the screen", {-1, 0}, "X\n", {"abcde", "fghij", "klmno"}, {-1, 0}, 0},
  };
  for (const TeletypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingScreen screen({"abcde", "fghij", "klmno"});
    Teletype teletype(3, 5);
    teletype.locate(static_cast<int16_t>(c.start.first), static_cast<int16_t>(c.start.second));
    teletype.print(c.bytes.data(), c.bytes.size(), screen);
    EXPECT_EQ(screen.rows(), c.screen);
    EXPECT_EQ(std::make_pair(static_cast<int>(teletype.row()), static_cast<int>(teletype.column())),
              c.cursor);
    EXPECT_EQ(screen.cursor, c.cursor);
    EXPECT_EQ(screen.scrolls, c.scrolls);
  }
}

TEST(Teletype, FollowsAResize) {
  RecordingScreen screen({".....", ".....", "....."});
  Teletype teletype(3, 5);
  teletype.locate(2, 4);
  // Narrower: column 4 is now past the last column, and nothing changes.
  teletype.resize(3, 4);
  EXPECT_FALSE(teletype.cursorOnScreen());
  teletype.print("X", 1, screen);
  EXPECT_EQ(screen.scrolls, 0);
  // Back on a screen with room, the same cell wraps and scrolls.
  teletype.resize(3, 5);
  teletype.print("X", 1, screen);
  EXPECT_EQ(screen.scrolls, 1);
  EXPECT_EQ(screen.cursor, std::make_pair(2, 0));
}

}  // namespace
}  // namespace zudu
