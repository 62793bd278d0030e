// The DOS services over Windows: command tails cut from Windows command
// lines, Windows paths as DOS paths, and the current directories of a real
// Windows (Wine's prefix, whose drive C: holds a windows folder).
#include <gtest/gtest.h>
#include <wctype.h>

#include <string>

#include "platform/windows/windows_dos_services.h"

namespace zudu {
namespace {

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

}  // namespace
}  // namespace zudu
