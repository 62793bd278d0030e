// Output sequences that the simulated PC and ZUDU.COM's console on DOS must
// write alike, cell for cell: each case clears the screen, writes a short
// run of one letter near the right edge of every row ("aaaaa" on row 0,
// "bbbbb" on row 1, ...) so that every scroll shows, then runs its steps.
// Freestanding: the 16-bit test build of the console (teletype_table.cpp)
// compiles it as the host's simulated_screens.cpp does.
#pragma once

#include <stdint.h>

#include "shell/console.h"

namespace zudu {

// The row of a step that writes on from where the cursor stands.
inline constexpr int16_t hereRow = -1;

// A locate (unless the row is hereRow), then `text` written `repeat` times,
// each in one printText.
struct TeletypeStep {
  int16_t row;
  int16_t column;
  const char* text;
  uint16_t repeat;
};

struct TeletypeCase {
  const char* name;
  // Unused steps have no text.
  TeletypeStep steps[2];
};

// On the PC's 80 by 25 screen.
inline constexpr TeletypeCase teletypeCases[] = {
    {"wrap_at_the_last_column", {{3, 76, "abcdefgh", 1}}},
    {"wrap_on_the_last_row", {{24, 78, "xyz", 1}}},
    {"eighty_from_the_last_row", {{24, 0, "x", 80}}},
    {"long_run_from_the_last_row", {{24, 0, "0123456789", 20}}},
    {"backspace_at_column_0", {{5, 0, "\b\bX", 1}}},
    {"backspace_blank_backspace", {{6, 10, "\b \b", 1}, {hereRow, 0, "Y", 1}}},
    {"carriage_return", {{7, 20, "abc\rX", 1}}},
    {"line_feed_keeps_the_column", {{8, 5, "a\nb", 1}}},
    {"line_feed_at_the_last_row", {{24, 10, "a\nb", 1}}},
    {"new_line_at_the_last_row", {{24, 0, "end\r\n", 1}, {hereRow, 0, "next", 1}}},
    {"bell_shows_nothing", {{12, 0, "a\ab", 1}}},
    {"text_at_the_parked_cursor", {{25, 85, "hidden\r\n\b", 1}}},
    {"text_below_the_last_row", {{25, 0, "abc\r\n", 1}}},
    {"text_past_the_last_column", {{10, 80, "abc\r\n", 1}}},
    {"parked_then_back", {{25, 85, "lost", 1}, {13, 2, "found", 1}}},
};
inline constexpr int teletypeCaseCount = sizeof teletypeCases / sizeof teletypeCases[0];

inline void runTeletypeCase(Console& console, const TeletypeCase& teletypeCase) {
  console.clearScreen();
  for (int16_t row = 0; row < console.rowCount(); ++row) {
    console.locate(row, static_cast<int16_t>(console.columnCount() - 10));
    const char letter = static_cast<char>('a' + row % 26);
    const char run[] = {letter, letter, letter, letter, letter};
    console.printText(Text(run, sizeof run));
  }
  for (const TeletypeStep& step : teletypeCase.steps) {
    if (step.text == nullptr) break;
    if (step.row != hereRow) console.locate(step.row, step.column);
    for (uint16_t count = 0; count < step.repeat; ++count) console.printText(step.text);
  }
}

}  // namespace zudu
