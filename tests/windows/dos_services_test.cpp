// The DOS services over Windows: command tails cut from Windows command
// lines, Windows paths as DOS paths, and the current directories of a real
// Windows (Wine's prefix, whose drive C: holds a windows folder).
#include <gtest/gtest.h>
#include <stdio.h>
#include <wctype.h>

#include <string>

#include "platform/windows/windows_dos_services.h"

namespace zudu {
namespace {

// This program itself, for the tests that start processes.
std::wstring ownPath() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, length < MAX_PATH ? length : 0);
}

// Started with "--sleeper FILE", this program plays a slow interpreter that
// started a process of its own: it starts itself with "--sleeper-child FILE"
// and sleeps; that child writes its process id into FILE and sleeps. Before
// any test runs, so that it never returns to them. As COMSPEC of a decoy
// (the arguments "/C VER") with ZUDU_TEST_SLEEPER naming FILE, it plays the
// same for the end-to-end suite.
const bool sleeping = [] {
  std::wstring commandLine = GetCommandLineW();
  wchar_t said[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"ZUDU_TEST_SLEEPER", said, MAX_PATH);
  if (commandLine.find(L" /C VER") != std::wstring::npos && length > 0 && length < MAX_PATH)
    commandLine = L"x --sleeper " + std::wstring(said, length);
  for (const std::wstring role : {L" --sleeper-child ", L" --sleeper "}) {
    const size_t at = commandLine.find(role);
    if (at == std::wstring::npos) continue;
    const std::wstring file = commandLine.substr(at + role.size());
    if (role == L" --sleeper ") {
      std::wstring childLine = L"\"" + ownPath() + L"\" --sleeper-child " + file;
      STARTUPINFOW startup = {};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION child = {};
      CreateProcessW(ownPath().c_str(), childLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     nullptr, &startup, &child);
    } else {
      const std::wstring written = file + L".new";
      FILE* out = _wfopen(written.c_str(), L"w");
      if (out != nullptr) {
        fprintf(out, "%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
        fclose(out);
        MoveFileW(written.c_str(), file.c_str());
      }
    }
    Sleep(INFINITE);
  }
  return false;
}();

std::string text(const Text& t) {
  return std::string(t.data(), t.length());
}

TEST(CommandTailFromCommandLine, DropsTheProgramNameAndLeadingBlanks) {
  const struct {
    const wchar_t* commandLine;
    const char* tail;
  } cases[] = {
      {L"zudu", ""},
      {L"zudu /?", "/?"},
      {L"zudu    /h", "/h"},
      {L"zudu /H ", "/H "},
      {L"zudu /? /h", "/? /h"},
      {L"zudu   ", ""},
      {L"zudu\t/?", "\t/?"},
      {L"C:\\DOS\\zudu.exe /?", "/?"},
      {L"\"C:\\Program Files\\zudu\\zudu.exe\" /?", "/?"},
      {L"\"C:\\Program Files\\zudu\\zudu.exe\"/?", "/?"},
      {L"\"C:\\no closing quote /?", ""},
      {L"zudu caf\u00e9 \u20ac", "caf\x82 ?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text(commandTailFromCommandLine(c.commandLine)));
    EXPECT_EQ(text(commandTailFromCommandLine(c.commandLine)), c.tail);
  }
}

TEST(CommandTailFromCommandLine, StopsAtTheLengthOfAText) {
  const std::wstring commandLine = L"zudu " + std::wstring(400, L'x');
  EXPECT_EQ(commandTailFromCommandLine(commandLine).length(), Text::capacity);
}

TEST(DosPathForWindowsPath, GivesTheDriveAndTheShortNames) {
  const struct {
    const wchar_t* path;
    const char* dosPath;
  } cases[] = {
      {L"C:\\", "C:\\"},
      {L"c:\\", "C:\\"},
      {L"C:\\WINDOWS", "C:\\WINDOWS"},
      {L"C:\\Windows\\System32", "C:\\WINDOWS\\SYSTEM32"},
      {L"D:\\GAMES\\", "D:\\GAMES"},
      {L"C:\\PROGRA~1\\zudu", "C:\\PROGRA~1\\ZUDU"},
      // Long names where the volume keeps no short ones.
      {L"C:\\Users\\Documents", "C:\\USERS\\DOCUME~1"},
      {L"Z:\\tmp\\Pr\u00fcfung", "Z:\\TMP\\PR_FUN~1"},
      {L"\\\\?\\C:\\Windows", "C:\\WINDOWS"},
      {L"Z:\\aaaaaaaa\\bbbbbbbb\\cccccccc\\dddddddd\\eeeeeeee\\ffffffff\\gggggggg\\hhhhhhhh",
       "Z:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG"},
      // No drive letter: a network share.
      {L"\\\\server\\share\\games", ""},
      {L"\\\\?\\UNC\\server\\share", ""},
      {L"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text(dosPathForWindowsPath(c.path)));
    EXPECT_EQ(text(dosPathForWindowsPath(c.path)), c.dosPath);
  }
}

// The console is not used by these services.
class CurrentDirectory : public testing::Test {
 protected:
  void SetUp() override { GetCurrentDirectoryW(MAX_PATH, saved_); }
  void TearDown() override { SetCurrentDirectoryW(saved_); }

  WindowsConsole console_{INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
  WindowsDosServices dos_{console_};
  wchar_t saved_[MAX_PATH] = {};
};

TEST_F(CurrentDirectory, IsTheDosPathOfTheWorkingDirectory) {
  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
  EXPECT_EQ(text(dos_.currentDirectory(0)), "C:\\");
  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\windows\\system32"));
  EXPECT_EQ(text(dos_.currentDirectory(0)), "C:\\WINDOWS\\SYSTEM32");
  // Drive C: is drive 3.
  EXPECT_EQ(text(dos_.currentDirectory(3)), "C:\\WINDOWS\\SYSTEM32");
}

TEST_F(CurrentDirectory, OfAnotherDriveIsTheOneKeptForIt) {
  ASSERT_TRUE(SetCurrentDirectoryW(L"Z:\\"));
  EXPECT_EQ(text(dos_.currentDirectory(0)), "Z:\\");
  // A drive never visited is at its root.
  SetEnvironmentVariableW(L"=C:", nullptr);
  EXPECT_EQ(text(dos_.currentDirectory(3)), "C:\\");
  // cmd.exe keeps the other drives' directories in variables named "=C:".
  SetEnvironmentVariableW(L"=C:", L"C:\\windows");
  EXPECT_EQ(text(dos_.currentDirectory(3)), "C:\\WINDOWS");
  SetEnvironmentVariableW(L"=C:", nullptr);
}

TEST_F(CurrentDirectory, OfADriveThatIsNotThereIsEmpty) {
  // Wine's prefix has C: and Z: and no Q:.
  EXPECT_EQ(text(dos_.currentDirectory(17)), "");
}

TEST_F(CurrentDirectory, UsesTheShortNamesWindowsGives) {
  wchar_t temporary[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temporary), 0u);
  const std::wstring longName = std::wstring(temporary) + L"A long directory name";
  CreateDirectoryW(longName.c_str(), nullptr);
  ASSERT_TRUE(SetCurrentDirectoryW(longName.c_str()));
  const std::string dosPath = text(dos_.currentDirectory(0));
  wchar_t shortPath[MAX_PATH];
  ASSERT_GT(GetShortPathNameW(longName.c_str(), shortPath, MAX_PATH), 0u);
  SetCurrentDirectoryW(saved_);
  RemoveDirectoryW(longName.c_str());

  std::wstring shortName = shortPath;
  shortName = shortName.substr(shortName.find_last_of(L'\\') + 1);
  std::string expected;
  for (const wchar_t character : shortName) expected += static_cast<char>(towupper(character));
  EXPECT_NE(expected, "ALONGD~1") << "Windows' own short name, not one made up";
  EXPECT_EQ(dosPath.substr(dosPath.find_last_of('\\') + 1), expected) << dosPath;
}

// The process id a sleeper's child wrote into `file`; 0 before it has.
unsigned long processIdIn(const std::wstring& file) {
  FILE* in = _wfopen(file.c_str(), L"r");
  if (in == nullptr) return 0;
  unsigned long id = 0;
  if (fscanf(in, "%lu", &id) != 1) id = 0;
  fclose(in);
  return id;
}

TEST(StartInOwnJob, NothingOfTheChildOutlivesTheJobsLastHandle) {
  wchar_t temporary[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temporary), 0u);
  const std::wstring file =
      std::wstring(temporary) + L"zudu-sleeper-" + std::to_wstring(GetCurrentProcessId());
  DeleteFileW(file.c_str());
  std::wstring commandLine = L"\"" + ownPath() + L"\" --sleeper " + file;
  HANDLE job = nullptr;
  PROCESS_INFORMATION sleeper = {};
  ASSERT_TRUE(startInOwnJob(ownPath(), commandLine, job, sleeper));
  ASSERT_NE(job, nullptr) << "no job: the child would outlive the decoy";
  // The child of the sleeper, once it says who it is.
  unsigned long childId = 0;
  for (int tries = 0; tries < 1000 && (childId = processIdIn(file)) == 0; ++tries) Sleep(10);
  ASSERT_NE(childId, 0u) << "the sleeper's child never started";
  const HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, childId);
  ASSERT_NE(child, nullptr);

  // What every way out of the decoy does: the last handle of the job closes.
  CloseHandle(job);
  EXPECT_EQ(WaitForSingleObject(sleeper.hProcess, 10000), WAIT_OBJECT_0) << "the child lives on";
  EXPECT_EQ(WaitForSingleObject(child, 10000), WAIT_OBJECT_0) << "its child lives on";
  TerminateProcess(sleeper.hProcess, 1);
  TerminateProcess(child, 1);
  CloseHandle(child);
  CloseHandle(sleeper.hThread);
  CloseHandle(sleeper.hProcess);
  DeleteFileW(file.c_str());
}

}  // namespace
}  // namespace zudu
