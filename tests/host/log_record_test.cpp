// The lines of the owner's log: the record's form for every event, the
// calendar a signal handler counts on, and the two lines on standard error.
#include "program/log_record.h"

#include <gtest/gtest.h>

#include <string>

namespace zudu {
namespace {

// The unnamed namespace keeps this apart from the function of the same name in host_test.cpp.
std::string text(const Text& t) {
  return std::string(t.data(), t.length());
}

// Month and day count from 1. Nothing is checked here, so the caller has to give a real date.
LogTime at(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
           uint8_t second) {
  LogTime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  return time;
}

// The text follows the event after one blank, and an empty text takes that blank away too: an
// empty typed line ends in "typed". The line end is whatever the caller passes, "\n" or "\r\n".
TEST(LogRecord, NamesEveryEventInItsForm) {
  const LogTime time = at(2026, 12, 24, 9, 5, 7);
  struct Case {
    const char* where;
    LogEvent event;
    const char* text;
    const char* lineEnd;
    const char* record;
  };
  const Case cases[] = {
      {"pts/3", LogEvent::start, "C:\\TMP>", "\n", "2026-12-24 09:05:07 pts/3 start C:\\TMP>\n"},
      {"pts/3", LogEvent::help, "", "\n", "2026-12-24 09:05:07 pts/3 help\n"},
      {"tty1", LogEvent::typed, "dir /w", "\n", "2026-12-24 09:05:07 tty1 typed dir /w\n"},
      {"tty1", LogEvent::typed, "", "\n", "2026-12-24 09:05:07 tty1 typed\n"},
      {"con", LogEvent::blank, "", "\r\n", "2026-12-24 09:05:07 con blank\r\n"},
      {"con", LogEvent::wake, "", "\r\n", "2026-12-24 09:05:07 con wake\r\n"},
      {"con", LogEvent::endCode, "", "\r\n", "2026-12-24 09:05:07 con end code\r\n"},
      {"pts/3", LogEvent::endBreak, "", "\n", "2026-12-24 09:05:07 pts/3 end break\n"},
      {"pts/3", LogEvent::endSignal, "SIGTERM", "\n",
       "2026-12-24 09:05:07 pts/3 end signal SIGTERM\n"},
      {"pts/3", LogEvent::endTerminalLost, "", "\n",
       "2026-12-24 09:05:07 pts/3 end terminal-lost\n"},
      {"pid4242", LogEvent::endClosed, "", "\r\n", "2026-12-24 09:05:07 pid4242 end closed\r\n"},
      {"pts/3", LogEvent::endKilled, "", "\n", "2026-12-24 09:05:07 pts/3 end killed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(text(logRecord(time, c.where, c.event, c.text, c.lineEnd)), c.record);
  }
}

// Month, day and the time fields get a leading zero, so the stamp is 19 characters wide for any
// four-digit year and the lines sort by time as plain text.
TEST(LogRecord, PadsEveryFieldOfTheTime) {
  EXPECT_EQ(text(logRecord(at(1980, 1, 2, 0, 0, 0), "con", LogEvent::wake, "", "\n")),
            "1980-01-02 00:00:00 con wake\n");
  EXPECT_EQ(text(logRecord(at(2099, 10, 31, 23, 59, 59), "con", LogEvent::wake, "", "\n")),
            "2099-10-31 23:59:59 con wake\n");
}

// The date, the 200 letters of the place and " typed " take 227 bytes. With two kept for the line
// end, 26 of the 200 letters of text fit into the 255. Without that reserve the next record would
// run on in the same line.
TEST(LogRecord, ATooLongRecordKeepsItsLineEnd) {
  const std::string longWhere(200, 'w');
  const std::string longText(200, 't');
  const std::string record = text(logRecord(at(2026, 1, 1, 0, 0, 0), longWhere.c_str(),
                                            LogEvent::typed, longText.c_str(), "\r\n"));
  EXPECT_EQ(record.size(), Text::capacity);
  EXPECT_EQ(record.substr(record.size() - 2), "\r\n");
  // The first line feed is also the last byte, so the record is one line.
  EXPECT_EQ(record.find('\n'), record.size() - 1);
}

// The dates sit where calendar sums go wrong: 2000 is a leap year although it ends a century, 2100
// is not, and 2147483648 is 2 to the 31st, one more than a signed 32-bit count holds.
TEST(LogTime, CountsTheCalendarBothWays) {
  struct Case {
    LogTime time;
    int64_t seconds;
  };
  const Case cases[] = {
      {at(1970, 1, 1, 0, 0, 0), 0},
      {at(1970, 1, 2, 0, 0, 1), 86401},
      {at(2000, 2, 29, 12, 0, 0), 951825600},
      {at(2000, 3, 1, 0, 0, 0), 951868800},
      {at(2026, 12, 24, 11, 15, 0), 1798110900},
      {at(2038, 1, 19, 3, 14, 8), 2147483648},
      {at(2100, 3, 1, 0, 0, 0), 4107542400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(secondsSinceEpoch(c.time), c.seconds);
    const LogTime back = logTimeAt(c.seconds);
    // Both times are formatted with the same place and event, so only a field of the time can make
    // the two texts differ.
    EXPECT_EQ(text(logRecord(back, "x", LogEvent::wake, "", "")),
              text(logRecord(c.time, "x", LogEvent::wake, "", "")));
  }
  // Every day of four years, leap day included, and back.
  for (int64_t day = 10957; day < 10957 + 4 * 366; ++day) {
    // Day 10957 is 1 January 2000, and 1464 days reach 3 January 2004. The 3661 seconds are
    // 01:01:01, so no time field is zero. ASSERT stops at the first bad day instead of reporting
    // each one after it.
    ASSERT_EQ(secondsSinceEpoch(logTimeAt(day * 86400 + 3661)), day * 86400 + 3661);
  }
}

// Neither message ends in a line end. The count picks the wording: 1 gives "log record", 3 gives
// "log records".
TEST(LogMessages, SayThePathAndTheReason) {
  EXPECT_EQ(text(logRefusal("zudu", "/tmp/x", "Is a directory")),
            "zudu: cannot open the log /tmp/x: Is a directory");
  EXPECT_EQ(text(logFailureReport("zudu", 3, "/mnt/full/zudu.log", "No space left on device")),
            "zudu: 3 log records could not be written to /mnt/full/zudu.log: No space left on "
            "device");
  EXPECT_EQ(text(logFailureReport("ZUDU", 1, "A:\\ZUDU.LOG", "Insufficient disk space")),
            "ZUDU: 1 log record could not be written to A:\\ZUDU.LOG: Insufficient disk space");
  // Zero must give one digit, not an empty text; 65535 is the largest 16-bit count.
  EXPECT_EQ(text(decimalText(0)), "0");
  EXPECT_EQ(text(decimalText(65535)), "65535");
}

}  // namespace
}  // namespace zudu
