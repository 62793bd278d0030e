// zudu-guard.exe: started by zudu.exe beside itself, it waits for zudu.exe
// to end. zudu.exe ends it first on each of its own ends; when zudu.exe was
// killed instead (taskkill /F), it puts the console's input modes and the
// cursor's shape back as zudu.exe found them, and ends.
#include <stdio.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/windows/console_guard.h"

namespace {

// No break key and no Ctrl-C ends the guard before the decoy.
BOOL WINAPI onConsoleControl(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// How long the console may take to take the settings back.
constexpr DWORD restoreTimeoutMs = 5000;

DWORD WINAPI restore(void* parameter) {
  const auto& settings = *static_cast<const zudu::GuardedSettings*>(parameter);
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  // ENABLE_EXTENDED_FLAGS makes the quick-edit bit count.
  SetConsoleMode(input, settings.inputMode | ENABLE_EXTENDED_FLAGS);
  SetConsoleCursorInfo(output, &settings.cursor);
  return 0;
}

std::wstring commandTail() {
  const std::wstring_view line = GetCommandLineW();
  size_t position = 0;
  if (!line.empty() && line[0] == L'"') {
    const size_t closing = line.find(L'"', 1);
    position = closing == std::wstring_view::npos ? line.size() : closing + 1;
  } else {
    position = line.find(L' ');
    if (position == std::wstring_view::npos) position = line.size();
  }
  return std::wstring(line.substr(position));
}

}  // namespace

int main() {
  using namespace zudu;
  HANDLE guarded = nullptr;
  GuardedSettings settings;
  if (!parseGuardArguments(commandTail(), guarded, settings)) {
    fprintf(stderr, "zudu-guard: started by zudu.exe alone\n");
    return 2;
  }
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
  if (WaitForSingleObject(guarded, INFINITE) != WAIT_OBJECT_0) return 1;
  // A console that went with the decoy (Wine's, on a terminal that is gone)
  // may never answer: the guard gives up rather than outlive it.
  const HANDLE restorer = CreateThread(nullptr, 0, restore, &settings, 0, nullptr);
  if (restorer == nullptr) return 1;
  if (WaitForSingleObject(restorer, restoreTimeoutMs) != WAIT_OBJECT_0) ExitProcess(1);
  return 0;
}
