// What zudu.exe changes of its console, kept so that it can be put back on
// every way out: by zudu.exe itself on its own ends, and by its guard, a
// small second program (zudu-guard.exe, beside zudu.exe, so that
// "taskkill /IM zudu.exe" does not name it), when zudu.exe is killed.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zudu {

// The console's settings that the guard puts back: the input modes and the
// cursor's shape. The title is zudu.exe's to put back alone: killed, it
// leaves the title cmd.exe gives itself at its prompt, which cmd.exe sets
// again when its program ends, and the guard would race it.
struct GuardedSettings {
  DWORD inputMode = 0;
  CONSOLE_CURSOR_INFO cursor = {25, TRUE};
};

// The arguments zudu-guard.exe is started with: the handle of the process
// it guards (inherited), then the settings, as decimal numbers.
std::wstring guardArguments(HANDLE guarded, const GuardedSettings& settings);
// The other way; false for anything but what guardArguments makes.
bool parseGuardArguments(std::wstring_view arguments, HANDLE& guarded, GuardedSettings& settings);

// The guard of this process's console.
class ConsoleGuard {
 public:
  // Reads the console's settings and title, starts zudu-guard.exe from this
  // program's folder (where there is none, the decoy runs unguarded) and
  // gives the window the title cmd.exe shows at its prompt.
  void start(HANDLE input, HANDLE output);
  // Puts the title back and ends the guard: zudu.exe ends on its own.
  void release();
  // The guard's process id, 0 when none runs.
  DWORD processId() const { return processId_; }

 private:
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  std::wstring title_;
  bool titleKnown_ = false;
};

}  // namespace zudu
