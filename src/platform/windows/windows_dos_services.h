// The DOS services over Windows: the current directory as its short DOS
// path, the command line's tail, the interpreter named by COMSPEC writing
// into the same console, and the end of the program.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/windows/console_guard.h"
#include "platform/windows/windows_console.h"
#include "shell/dos_services.h"

namespace zudu {

// The tail of a Windows command line: what follows the program's name (which
// runs to the closing quote when it starts with one, else to the first blank
// or tab), leading blanks removed, in the PC's character set; cut at the 255
// characters a text holds.
Text commandTailFromCommandLine(std::wstring_view commandLine);

// The DOS form of a full Windows path ("C:\Users\me" is "C:\USERS\ME"), each
// component as its 8.3 name and at most 63 characters after the drive; the
// empty text for a path without a drive letter (a network share).
Text dosPathForWindowsPath(std::wstring_view path);

// Starts `commandLine` (`program` and its arguments) in a job of its own
// that ends it, and every process it starts, when the job's last handle is
// closed: the caller closes `job` once the child has done, and Windows
// closes it on every other way out of the decoy (taskkill /F included), so
// nothing of the child outlives the decoy. Where Windows refuses a job,
// `job` is null and the child runs without. False when it cannot start.
bool startInOwnJob(const std::wstring& program, std::wstring& commandLine, HANDLE& job,
                   PROCESS_INFORMATION& process);

class WindowsDosServices final : public DosServices {
 public:
  explicit WindowsDosServices(WindowsConsole& console);

  // The guard released on the program's end.
  void guardedBy(ConsoleGuard& guard) { guard_ = &guard; }

  // The short path Windows gives the drive's current directory.
  Text currentDirectory(uint8_t drive) override;
  Text commandTail() override;
  // COMSPEC /C and the command, in the decoy's console, from the decoy's
  // cursor on; it has the console to itself until it ends.
  void runShellCommand(const Text& command) override;
  // Windows is running, always: the answer a Windows 3.x enhanced mode gives.
  uint16_t windowsInstallationCheck() override;
  [[noreturn]] void endProgram() override;
  // Ends as endProgram does, with `status`, `message` (when there is one)
  // said on standard error as the last line.
  [[noreturn]] void endProgramWithStatus(UINT status, const std::string& message);

 private:
  WindowsConsole& console_;
  ConsoleGuard* guard_ = nullptr;
};

}  // namespace zudu
