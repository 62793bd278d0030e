#include "platform/windows/console_guard.h"

#include <stdint.h>

#include <vector>

#include "platform/windows/console_title.h"

namespace zudu {

namespace {

// How long a dismissed guard may take to be gone.
constexpr DWORD guardEndTimeoutMs = 5000;
// The longest title a console keeps, in characters, and then some.
constexpr DWORD titleRoom = 4096;

// The next decimal number of `text` from `position` on, after blanks.
bool nextNumber(std::wstring_view text, size_t& position, uint64_t& number) {
  while (position < text.size() && text[position] == L' ') ++position;
  const size_t first = position;
  number = 0;
  while (position < text.size() && text[position] >= L'0' && text[position] <= L'9') {
    number = number * 10 + static_cast<uint64_t>(text[position] - L'0');
    if (number > UINT32_MAX) return false;
    ++position;
  }
  return position > first;
}

std::wstring consoleTitle(bool original, bool& known) {
  std::vector<wchar_t> buffer(titleRoom, L'\0');
  SetLastError(ERROR_SUCCESS);
  const DWORD length = original ? GetConsoleOriginalTitleW(buffer.data(), titleRoom)
                                : GetConsoleTitleW(buffer.data(), titleRoom);
  // An empty title reads as 0 too, without an error.
  known = length > 0 || GetLastError() == ERROR_SUCCESS;
  return std::wstring(buffer.data(), length < titleRoom ? length : titleRoom - 1);
}

// This program's folder, with its final backslash.
std::wstring programFolder() {
  std::vector<wchar_t> path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      const std::wstring full(path.data(), length);
      return full.substr(0, full.find_last_of(L"\\/") + 1);
    }
    path.assign(path.size() * 2, L'\0');
  }
}

}  // namespace

std::wstring guardArguments(HANDLE guarded, const GuardedSettings& settings) {
  return std::to_wstring(reinterpret_cast<uintptr_t>(guarded)) + L" " +
         std::to_wstring(settings.inputMode) + L" " + std::to_wstring(settings.cursor.dwSize) +
         L" " + std::to_wstring(settings.cursor.bVisible ? 1 : 0);
}

bool parseGuardArguments(std::wstring_view arguments, HANDLE& guarded, GuardedSettings& settings) {
  size_t position = 0;
  uint64_t numbers[4];
  for (uint64_t& number : numbers)
    if (!nextNumber(arguments, position, number)) return false;
  while (position < arguments.size() && arguments[position] == L' ') ++position;
  if (position != arguments.size() || numbers[0] == 0 || numbers[3] > 1) return false;
  guarded = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(numbers[0]));
  settings.inputMode = static_cast<DWORD>(numbers[1]);
  settings.cursor.dwSize = static_cast<DWORD>(numbers[2]);
  settings.cursor.bVisible = numbers[3] == 1 ? TRUE : FALSE;
  return true;
}

void ConsoleGuard::start(HANDLE input, HANDLE output) {
  title_ = consoleTitle(false, titleKnown_);
  if (titleKnown_) {
    bool originalKnown = false;
    const std::wstring original = consoleTitle(true, originalKnown);
    SetConsoleTitleW(titleAtPrompt(title_, originalKnown ? original : L"").c_str());
  }

  GuardedSettings settings;
  if (!GetConsoleMode(input, &settings.inputMode)) return;
  GetConsoleCursorInfo(output, &settings.cursor);
  // The guard waits on this process through a handle it inherits, so that
  // it holds this process and no other even should it end at once.
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                       SYNCHRONIZE, TRUE, 0)) {
    return;
  }
  const std::wstring program = programFolder() + L"zudu-guard.exe";
  std::wstring commandLine = L"\"" + program + L"\" " + guardArguments(self, settings);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // Its own process group: Ctrl-C typed in the console never reaches it.
  if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    processId_ = process.dwProcessId;
  }
  CloseHandle(self);
}

void ConsoleGuard::release() {
  if (titleKnown_) SetConsoleTitleW(title_.c_str());
  if (process_ == nullptr) return;
  // Gone before this process ends, so that it never sees that end.
  TerminateProcess(process_, 0);
  WaitForSingleObject(process_, guardEndTimeoutMs);
  CloseHandle(process_);
  process_ = nullptr;
  processId_ = 0;
}

}  // namespace zudu
