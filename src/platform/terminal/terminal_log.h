// The owner's log on a POSIX terminal (ZUDU_LOG=/path/file): one write(2) a
// record on a descriptor opened for appending, so that decoys on several
// terminals sharing the log never mix their lines. Created with mode 0600,
// never opened through a symbolic link, closed on exec (the interpreter run
// for VER never holds it), and never a wait: a record that cannot be
// written is counted and said after the end.
//
// Records come from the main flow, from signal handlers and from the guard
// process, so the state lives in this file's own storage, set before any
// handler is installed.
#pragma once

#include <string>

#include "shell/decoy_log.h"
#include "shell/text.h"

namespace zudu {

// Opens the log at `path` for a decoy on the terminal `terminalFd`, in place
// of one opened before. False, with the reason, when it cannot be opened as
// a log; the one before is kept then.
bool openTerminalLog(const char* path, int terminalFd, std::string& reason);

// Writes one record, the time read from the calendar. A no-op without a
// log.
void recordInLog(LogEvent event, const Text& text);

// The same from a signal handler: only async-signal-safe calls, the time
// counted by the monotonic clock from the calendar as the last record (or
// the start) read it.
void recordInLogFromHandler(LogEvent event, const Text& text);

// A signal as the log names it: "SIGTERM".
Text signalName(int signalNumber);

// After the end, the terminal given back: one line on standard error when
// records could not be written. The status to end with: `status`, or 3 in
// place of 0 when records were lost.
int statusAfterLogReport(int status);

// The shell's moments, recorded.
class TerminalLog final : public DecoyLog {
 public:
  void record(LogEvent event, const Text& text) override { recordInLog(event, text); }
};

}  // namespace zudu
