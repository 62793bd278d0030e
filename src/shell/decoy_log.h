// The owner's record of what was tried at the decoy: the moments the shell
// tells, and the ways a run ends that only a platform sees. Each platform
// writes the records where its owner asked; without a log nothing is told.
#pragma once

#include <stdint.h>

#include "shell/text.h"

namespace zudu {

enum class LogEvent : uint8_t {
  start,            // the decoy took the screen; the text is the prompt
  help,             // the help screen was shown instead
  typed,            // a line accepted with Enter, not the exit code; the text is the line
  blank,            // Esc blanked the screen
  wake,             // the blank screen was woken
  endCode,          // the exit code ended the run (the code itself is never told)
  endBreak,         // a break ended it
  endSignal,        // another signal ended it; the text is its name
  endTerminalLost,  // the terminal went away
  endClosed,        // the console window was closed
  endKilled,        // the decoy died without a record of its own
};

class DecoyLog {
 public:
  virtual void record(LogEvent event, const Text& text) = 0;
  // An event without a text; one call, not one at every moment, makes the
  // empty text (ZUDU.COM counts its bytes).
  [[gnu::noinline]] void record(LogEvent event) {
    Text none;  // not Text(), which would clear all 255 bytes
    record(event, none);
  }

 protected:
  ~DecoyLog() = default;
};

// The log of a decoy whose owner asked for none.
class SilentLog final : public DecoyLog {
 public:
  void record(LogEvent, const Text&) override {}
};

inline constinit SilentLog silentLog;

}  // namespace zudu
