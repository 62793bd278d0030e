// The owner's log on DOS (SET ZUDU_LOG=C:\ZUDU.LOG): each record appended by
// its own open, seek to the end, write and close, so that a power cut
// loses at most the record being written and the interpreter run for VER
// never finds the file open.
#pragma once

#include <stdint.h>

#include "shell/decoy_log.h"
#include "shell/text.h"

namespace zudu::dos {

class DosLog final : public DecoyLog {
 public:
  // Before the screen is touched: opens the file at `path`, creating it when
  // it is missing, and closes it again. False, after saying why on standard
  // error, when it cannot be written; the log is then not kept.
  bool open(const Text& path);

  void record(LogEvent event, const Text& text) override;
  using DecoyLog::record;

  // After the end: one line on standard error when records were lost.
  // False when none was.
  bool reportFailures();

 private:
  // The file opened for writing at its end; false with DOS's error code.
  bool openForAppending(uint16_t& handle, uint16_t& error);

  // The longest path DOS takes, its closing NUL not counted.
  static constexpr uint16_t longestPath = 127;
  // NUL-terminated, as DOS takes names; empty while no log is kept. Not a
  // Text (a global one cannot be constant-initialised), and static so that
  // it lands in .bss, not in the image.
  static inline char path_[longestPath + 1];
  uint16_t pathLength_ = 0;
  uint16_t failures_ = 0;
  uint16_t lastError_ = 0;
};

}  // namespace zudu::dos
