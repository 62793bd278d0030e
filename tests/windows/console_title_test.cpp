// The title the decoy gives the console window, and the arguments its guard
// is started with.
#include "platform/windows/console_title.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/console_guard.h"

namespace zudu {
namespace {

// Copies each wide character into a single char, which keeps ASCII text intact and nothing beyond
// it; the titles and arguments passed here are ASCII.
std::string narrow(const std::wstring& wide) {
  return std::string(wide.begin(), wide.end());
}

// A known original title outranks the last dash: "Command Prompt - zudu - x" with the original
// "Command Prompt" gives "Command Prompt". Where the original does not match, the last " - " is
// the cut, so "My - Box - zudu" gives "My - Box".
TEST(TitleAtPrompt, DropsWhatCmdAddsWhileAProgramRuns) {
  const struct {
    const wchar_t* name;
    const wchar_t* title;
    const wchar_t* original;
    const wchar_t* atPrompt;
  } cases[] = {
      {L"typed at the prompt", L"Command Prompt - zudu", L"Command Prompt", L"Command Prompt"},
      {L"the path cmd shows", L"C:\\WINDOWS\\system32\\cmd.exe - zudu.exe",
       L"C:\\WINDOWS\\system32\\cmd.exe", L"C:\\WINDOWS\\system32\\cmd.exe"},
      {L"elevated", L"Administrator: Command Prompt - zudu", L"Command Prompt",
       L"Administrator: Command Prompt"},
      {L"elevated, the original says so", L"Administrator: Command Prompt - zudu",
       L"Administrator: Command Prompt", L"Administrator: Command Prompt"},
      {L"from a Startup shortcut",
       L"zudu - C:\\WINDOWS\\system32\\cmd.exe  /k C:\\Tools\\zudu-1.2.0-windows-x64\\zudu.exe",
       L"zudu", L"zudu"},
      {L"a dash in the command line", L"Command Prompt - zudu - x", L"Command Prompt",
       L"Command Prompt"},
      {L"a dash in the original title", L"My - Box - zudu", L"My - Box", L"My - Box"},
      {L"a title of cmd's TITLE, original unknown", L"My Box - zudu", L"", L"My Box"},
      {L"a title of cmd's TITLE with a dash", L"My - Box - zudu", L"Command Prompt", L"My - Box"},
      {L"no suffix: another shell, or Wine", L"Windows PowerShell", L"Windows PowerShell",
       L"Windows PowerShell"},
      {L"empty", L"", L"", L""},
      {L"a hyphen without blanks", L"Command Prompt-zudu", L"Command Prompt",
       L"Command Prompt-zudu"},
      {L"the original alone, no suffix", L"Command Prompt", L"Command Prompt", L"Command Prompt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(narrow(titleAtPrompt(c.title, c.original)), narrow(c.atPrompt)) << narrow(c.name);
  }
}

TEST(GuardArguments, ReadBackAsWritten) {
  GuardedSettings settings;
  settings.inputMode = 0x1F7;
  settings.cursor = {100, FALSE};
  // The number is only written out and read back, never used as a handle. Going through uintptr_t
  // gives the integer a pointer's width before the cast.
  const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1234));
  const std::wstring arguments = guardArguments(handle, settings);
  HANDLE read = nullptr;
  GuardedSettings readSettings;
  // The blank put in front shows that the parser accepts one before the first number.
  ASSERT_TRUE(parseGuardArguments(L" " + arguments, read, readSettings)) << narrow(arguments);
  EXPECT_EQ(read, handle);
  EXPECT_EQ(readSettings.inputMode, 0x1F7u);
  EXPECT_EQ(readSettings.cursor.dwSize, 100u);
  EXPECT_EQ(readSettings.cursor.bVisible, FALSE);
}

TEST(GuardArguments, RefuseAnythingElse) {
  // Three numbers are too few and five too many. The others have four fields with one bad: a zero
  // in first place, a 2 in last place, a letter before or after a digit, and 99999999999, which
  // exceeds the 32-bit limit of 4294967295.
  for (const wchar_t* arguments : {L"", L"1 2 3", L"1 2 3 4 5", L"0 2 3 1", L"1 2 3 2", L"a 2 3 1",
                                   L"1 2 3 1x", L"99999999999 2 3 1"}) {
    HANDLE read = nullptr;
    GuardedSettings settings;
    EXPECT_FALSE(parseGuardArguments(arguments, read, settings)) << narrow(arguments);
  }
}

}  // namespace
}  // namespace zudu
