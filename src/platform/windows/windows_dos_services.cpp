#include "platform/windows/windows_dos_services.h"

#include <stdio.h>

#include <string>

#include "pc/pc_character_set.h"
#include "program/dos_name.h"

namespace zudu {

namespace {

// The multiplex answer of a running Windows enhanced mode (3.x): 0003h.
constexpr uint16_t windowsRunning = 0x0003;
// How long the interpreter may take before it is given up as hung.
constexpr DWORD interpreterTimeLimitMs = 10000;
// Room for any path Windows hands out: 32767 wide characters.
constexpr DWORD longestPath = 32768;

bool isLetter(wchar_t character) {
  return (character >= L'A' && character <= L'Z') || (character >= L'a' && character <= L'z');
}

// The PC's byte for a character of a command line; "?" for one the PC
// lacks, as a DOS window shows it.
uint8_t pcByte(wchar_t character) {
  if (character < 0x80) return static_cast<uint8_t>(character);
  const uint8_t pc = pcCharacterForCodePoint(character);
  return pc != 0 ? pc : static_cast<uint8_t>('?');
}

// The Unicode form of a text of the PC's character set.
std::wstring wideText(const Text& text) {
  std::wstring wide;
  for (uint16_t index = 0; index < text.length(); ++index) {
    const uint8_t byte = text[index];
    wide += static_cast<wchar_t>(byte < 0x80 ? byte : codePointForPcCharacter(byte));
  }
  return wide;
}

// A Windows call that fills a buffer and answers with the length, or with
// the size it needs when the buffer is too small, or 0 on failure.
template <typename Call>
std::wstring filled(Call call) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    if (length > longestPath) return std::wstring();
    buffer.assign(length + 1, L'\0');
  }
}

// True when another program than this one and its guard is attached to the
// console: the interpreter that started it.
bool interpreterSharesTheConsole(DWORD guard) {
  DWORD processes[8];
  const DWORD count = GetConsoleProcessList(processes, 8);
  const DWORD self = GetCurrentProcessId();
  for (DWORD index = 0; index < count && index < 8; ++index)
    if (processes[index] != self && processes[index] != guard) return true;
  // More than fit: others share it.
  return count > 8;
}

}  // namespace

Text commandTailFromCommandLine(std::wstring_view commandLine) {
  size_t position = 0;
  if (!commandLine.empty() && commandLine[0] == L'"') {
    const size_t closing = commandLine.find(L'"', 1);
    position = closing == std::wstring_view::npos ? commandLine.size() : closing + 1;
  } else {
    while (position < commandLine.size() && commandLine[position] != L' ' &&
           commandLine[position] != L'\t') {
      ++position;
    }
  }
  while (position < commandLine.size() && commandLine[position] == L' ') ++position;
  Text tail;
  for (; position < commandLine.size() && tail.length() < Text::capacity; ++position)
    tail.append(pcByte(commandLine[position]));
  return tail;
}

Text dosPathForWindowsPath(std::wstring_view path) {
  // The long-path form "\\?\C:\..." names the same directory.
  constexpr std::wstring_view longPathPrefix = L"\\\\?\\";
  if (path.substr(0, longPathPrefix.size()) == longPathPrefix)
    path.remove_prefix(longPathPrefix.size());
  if (path.size() < 2 || !isLetter(path[0]) || path[1] != L':') return Text();
  // A character outside ASCII is one no DOS name holds: "?" stands for it.
  std::string directory;
  for (const wchar_t character : path.substr(2))
    directory += character < 0x80 ? static_cast<char>(character) : '?';
  return dosPathOnDrive(static_cast<char>(path[0]), directory, '\\');
}

bool startInOwnJob(const std::wstring& program, std::wstring& commandLine, HANDLE& job,
                   PROCESS_INFORMATION& process) {
  job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job != nullptr &&
      !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    job = nullptr;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // Suspended until it is in the job, so that nothing it starts escapes it.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &process)) {
    if (job != nullptr) CloseHandle(job);
    job = nullptr;
    return false;
  }
  // Windows before 8 puts a process in one job only: a decoy started in a
  // job of someone else's runs its interpreter without one of its own.
  if (job != nullptr && !AssignProcessToJobObject(job, process.hProcess)) {
    CloseHandle(job);
    job = nullptr;
  }
  ResumeThread(process.hThread);
  return true;
}

WindowsDosServices::WindowsDosServices(WindowsConsole& console) : console_(console) {}

Text WindowsDosServices::currentDirectory(uint8_t drive) {
  std::wstring full;
  if (drive == 0) {
    full = filled([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
  } else {
    // Windows keeps a current directory for every drive, as DOS does;
    // "D:" names the one of drive D.
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + drive - 1), L':', L'\\', L'\0'};
    if (drive > 26 || GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) return Text();
    const wchar_t relative[] = {root[0], L':', L'\0'};
    full = filled([&](wchar_t* buffer, DWORD size) {
      return GetFullPathNameW(relative, size, buffer, nullptr);
    });
  }
  if (full.empty()) return Text();
  // Windows' own 8.3 names; where the volume keeps none, the long names,
  // which are shortened the same way the terminal program shortens them.
  const std::wstring shortPath = filled(
      [&](wchar_t* buffer, DWORD size) { return GetShortPathNameW(full.c_str(), buffer, size); });
  return dosPathForWindowsPath(shortPath.empty() ? full : shortPath);
}

Text WindowsDosServices::commandTail() {
  return commandTailFromCommandLine(GetCommandLineW());
}

void WindowsDosServices::runShellCommand(const Text& command) {
  const std::wstring interpreter = filled([](wchar_t* buffer, DWORD size) {
    return GetEnvironmentVariableW(L"COMSPEC", buffer, size);
  });
  if (interpreter.empty()) return;
  std::wstring commandLine = L"\"" + interpreter + L"\" /C " + wideText(command);

  // It writes into the decoy's console, where the decoy's cursor stands.
  console_.handCursorOver();
  HANDLE job = nullptr;
  PROCESS_INFORMATION process = {};
  if (!startInOwnJob(interpreter, commandLine, job, process)) return;
  // Keys typed meanwhile wait in the console's input buffer for the decoy.
  if (WaitForSingleObject(process.hProcess, interpreterTimeLimitMs) != WAIT_OBJECT_0)
    TerminateProcess(process.hProcess, 1);
  // A hung one, or what it left running, ends with its job.
  if (job != nullptr) CloseHandle(job);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  console_.enterInputMode();
  console_.adoptCursorAfterChild();
}

uint16_t WindowsDosServices::windowsInstallationCheck() {
  return windowsRunning;
}

void WindowsDosServices::endProgram() {
  endProgramWithStatus(0, std::string());
}

void WindowsDosServices::endProgramWithStatus(UINT status, const std::string& message) {
  // A command interpreter writes a line end before its next prompt, which
  // then stands on the erased prompt row. Without one on this console (a
  // Unix shell under Wine, or none at all) the line end is written here.
  if (!interpreterSharesTheConsole(guard_ != nullptr ? guard_->processId() : 0))
    console_.printNewLine();
  console_.restoreInputMode();
  if (guard_ != nullptr) guard_->release();
  if (!message.empty()) fprintf(stderr, "%s\n", message.c_str());
  ExitProcess(status);
}

}  // namespace zudu
