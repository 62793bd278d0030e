// The owner's log on Windows (set ZUDU_LOG=C:\Users\me\zudu.log): opened
// once for appending, each record one WriteFile at the file's end, so that
// decoys in two windows sharing the log never mix their lines. A file it
// creates is readable by its owner alone, and the handle is never
// inherited by the interpreter run for VER.
#pragma once

#include <windows.h>

#include <string>

#include "shell/decoy_log.h"
#include "shell/text.h"

namespace zudu {

class WindowsLog final : public DecoyLog {
 public:
  WindowsLog() = default;
  WindowsLog(const WindowsLog&) = delete;
  WindowsLog& operator=(const WindowsLog&) = delete;
  ~WindowsLog();

  // Opens `path` for appending, creating it when it is missing. False, with
  // Windows's reason, when it cannot be; no log is kept then.
  bool open(const std::wstring& path, std::string& reason);

  // Safe from the console's control handler, which runs on a thread of its
  // own.
  void record(LogEvent event, const Text& text) override;

  // How many records could not be written, and why the last one was not.
  unsigned long failures() const { return failures_; }
  std::string lastFailure() const;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string where_;
  volatile LONG failures_ = 0;
  volatile DWORD lastError_ = 0;
};

// Windows's words for an error, without the closing period and line end.
std::string windowsReason(DWORD error);

}  // namespace zudu
