// The lines of the owner's log, the same on every machine: one record a
// line, "YYYY-MM-DD HH:MM:SS WHERE event[ text]", in local time. Freestanding
// (ZUDU.COM formats its records with it too), and safe in a signal handler:
// it only computes.
#pragma once

#include <stdint.h>

#include "shell/decoy_log.h"
#include "shell/text.h"

namespace zudu {

// The environment variable that names the log; unset or empty, none is kept.
inline constexpr const char* logVariable = "ZUDU_LOG";

// The status of a run whose log missed records: a script can tell.
inline constexpr int logFailedStatus = 3;

// A moment of the local calendar.
struct LogTime {
  uint16_t year;   // 1970 to 9999
  uint16_t month;  // 1 to 12
  uint16_t day;    // 1 to 31
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
};

// Seconds since 1970-01-01 00:00:00 of the same calendar, and back: a clock
// read once at start and counted on by a monotonic clock gives the time in
// a signal handler, where localtime may not be called.
int64_t secondsSinceEpoch(const LogTime& time);
LogTime logTimeAt(int64_t seconds);

// The record of `event` with its text (empty for none) at `time`, by
// `where` (one word: "pts/3", "con", "pid4242"), ending in `lineEnd` ("\n"
// or "\r\n"). Cut short of the capacity, the line end always kept.
Text logRecord(const LogTime& time, const char* where, LogEvent event, const Text& text,
               const char* lineEnd);

// The decimal digits of `number`.
Text decimalText(uint16_t number);

// What is said on standard error: a log that cannot be opened ("zudu:
// cannot open the log PATH: REASON"), and after the end, the records that
// could not be written ("zudu: 3 log records could not be written to PATH:
// REASON"). Without a line end. ZUDU.COM says them piece by piece, in these
// words.
inline constexpr const char* logRefusalWords = ": cannot open the log ";
inline constexpr const char* logFailureWords = " log records could not be written to ";
inline constexpr const char* logFailureWord = " log record could not be written to ";
Text logRefusal(const char* program, const Text& path, const Text& reason);
Text logFailureReport(const char* program, uint16_t failures, const Text& path, const Text& reason);

}  // namespace zudu
