#include "program/log_record.h"

namespace zudu {
namespace {

// Each event as its record names it, with the blank before it.
constexpr const char* eventWords[] = {
    " start",      " help",       " typed",
    " blank",      " wake",       " end code",
    " end break",  " end signal", " end terminal-lost",
    " end closed", " end killed",
};
static_assert(sizeof eventWords / sizeof eventWords[0] ==
                  static_cast<unsigned>(LogEvent::endKilled) + 1,
              "a word for every event");

constexpr int64_t secondsPerDay = 86400;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and
// back (Howard Hinnant's civil calendar algorithms: eras of 400 years, years
// counted from March so the leap day comes last).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The digits of `number` from the place of `divisor` (1000 for four
// digits) down, leading zeros included.
void appendDigits(Text& text, uint16_t number, uint16_t divisor) {
  for (; divisor != 0; divisor = static_cast<uint16_t>(divisor / 10)) {
    text.append(static_cast<uint8_t>('0' + number / divisor % 10));
  }
}

}  // namespace

int64_t secondsSinceEpoch(const LogTime& time) {
  return daysFromCivil(time.year, time.month, time.day) * secondsPerDay + time.hour * 3600 +
         time.minute * 60 + time.second;
}

LogTime logTimeAt(int64_t seconds) {
  int64_t days = seconds / secondsPerDay;
  int64_t secondOfDay = seconds % secondsPerDay;
  if (secondOfDay < 0) {
    secondOfDay += secondsPerDay;
    --days;
  }
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // from March
  LogTime time;
  time.day = static_cast<uint16_t>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  time.month = static_cast<uint16_t>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  time.year = static_cast<uint16_t>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
  time.hour = static_cast<uint16_t>(secondOfDay / 3600);
  time.minute = static_cast<uint16_t>(secondOfDay / 60 % 60);
  time.second = static_cast<uint16_t>(secondOfDay % 60);
  return time;
}

Text decimalText(uint16_t number) {
  uint16_t divisor = 10000;
  while (divisor > 1 && number < divisor) divisor = static_cast<uint16_t>(divisor / 10);
  Text text;
  appendDigits(text, number, divisor);
  return text;
}

Text logRecord(const LogTime& time, const char* where, LogEvent event, const Text& text,
               const char* lineEnd) {
  Text record;
  // "YYYY-MM-DD HH:MM:SS ", each field with what follows it.
  const uint16_t fields[] = {time.year, time.month, time.day, time.hour, time.minute, time.second};
  constexpr char following[] = "-- :: ";
  for (uint8_t field = 0; field < 6; ++field) {
    appendDigits(record, fields[field], field == 0 ? 1000 : 10);
    record.append(static_cast<uint8_t>(following[field]));
  }
  record.append(where);
  record.append(eventWords[static_cast<uint8_t>(event)]);
  if (!text.isEmpty()) {
    record.append(' ');
    record.append(text);
  }
  uint16_t endLength = 0;
  while (lineEnd[endLength] != '\0') ++endLength;
  while (record.length() > Text::capacity - endLength) record.removeLast();
  record.append(lineEnd);
  return record;
}

namespace {

// "PROGRAM: WHAT PATH: REASON", the form of both lines on standard error;
// `what` starts with its own colon or blank.
Text programLine(const char* program, const Text& what, const Text& path, const Text& reason) {
  Text line(program);
  line.append(what);
  line.append(path);
  line.append(": ");
  line.append(reason);
  return line;
}

}  // namespace

Text logRefusal(const char* program, const Text& path, const Text& reason) {
  return programLine(program, logRefusalWords, path, reason);
}

Text logFailureReport(const char* program, uint16_t failures, const Text& path,
                      const Text& reason) {
  Text what = ": ";
  what.append(decimalText(failures));
  what.append(failures == 1 ? logFailureWord : logFailureWords);
  return programLine(program, what, path, reason);
}

}  // namespace zudu
