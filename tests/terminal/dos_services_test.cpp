// The DOS side of a POSIX system: working directories as DOS paths, the
// command tail made of the arguments, and the exit code setting.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "console_on_pty.h"
#include "platform/terminal/dos_path.h"
#include "platform/terminal/exit_code_setting.h"
#include "platform/terminal/posix_dos_services.h"

namespace zudu {
namespace {

std::string text(const Text& t) {
  return std::string(t.data(), t.length());
}

TEST(ShortDosName, ShortensNamesTheWayDosToolsDo) {
  const struct {
    const char* longName;
    const char* dosName;
  } cases[] = {
      {"PROJECTS", "PROJECTS"},
      {"projects", "PROJECTS"},
      {"Documents", "DOCUME~1"},
      {"games", "GAMES"},
      {"notes.txt", "NOTES.TXT"},
      {"README.markdown", "README~1.MAR"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"my files", "MYFILE~1"},
      {"a b", "AB~1"},
      {".config", "CONFIG~1"},
      {".ssh", "SSH~1"},
      {"a+b", "A_B~1"},
      {"x[1]", "X_1_~1"},
      {"semi;colon", "SEMI_C~1"},
      {"it's(ok)", "IT'S(OK)"},
      {"tilde~", "TILDE~"},
      {"caf\xc3\xa9", "CAF__~1"},
      {"trailing.", "TRAILI~1"},
      {"12345678", "12345678"},
      {"123456789", "123456~1"},
      {"x.abcd", "X~1.ABC"},
      {"...", "_~1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longName);
    EXPECT_EQ(shortDosName(c.longName), c.dosName);
  }
}

TEST(DosPathForDirectory, MapsUnixAndWslPaths) {
  const struct {
    const char* name;
    const char* path;
    bool onWsl;
    const char* dosPath;
  } cases[] = {
      {"root", "/", false, "C:\\"},
      {"one level", "/dos", false, "C:\\DOS"},
      {"home", "/home/ada/Documents", false, "C:\\HOME\\ADA\\DOCUME~1"},
      {"double slashes", "//usr//local/", false, "C:\\USR\\LOCAL"},
      {"dot component", "/usr/./bin", false, "C:\\USR\\BIN"},
      {"mnt outside wsl is a directory", "/mnt/d/games", false, "C:\\MNT\\D\\GAMES"},
      {"wsl drive root", "/mnt/c", true, "C:\\"},
      {"wsl drive root with slash", "/mnt/d/", true, "D:\\"},
      {"wsl drive", "/mnt/d/games", true, "D:\\GAMES"},
      {"wsl long name", "/mnt/c/Program Files", true, "C:\\PROGRA~1"},
      {"wsl upper-case mount", "/mnt/E/x", true, "E:\\X"},
      {"wsl linux side", "/home/ada", true, "C:\\HOME\\ADA"},
      {"wsl mount that is no drive", "/mnt/wsl/x", true, "C:\\MNT\\WSL\\X"},
      {"wsl root", "/", true, "C:\\"},
      {"relative path fails", "home/ada", false, ""},
      {"empty path fails", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(dosPathForDirectory(c.path, c.onWsl)), c.dosPath);
  }
}

TEST(DosPathForDirectory, StopsAtTheDeepestAncestorWithinSixtyThreeCharacters) {
  // Six names of eight characters and one of seven, with their
  // separators, make 61 characters after "C:\".
  std::string path;
  for (int i = 0; i < 6; ++i) path += "/ABCDEFGH";
  path += "/ABCDEFG";
  const std::string sevenLevels = text(dosPathForDirectory(path, false));
  EXPECT_EQ(sevenLevels.size(), 3 + 61u);

  EXPECT_EQ(text(dosPathForDirectory(path + "/X", false)), sevenLevels + "\\X")
      << "exactly 63 characters still fit";
  EXPECT_EQ(text(dosPathForDirectory(path + "/XY", false)), sevenLevels) << "64 characters do not";
  EXPECT_EQ(text(dosPathForDirectory(path + "/XY/Z", false)), sevenLevels)
      << "nothing below a component that did not fit";

  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "/a-very-long-directory-name";
  const std::string mapped = text(dosPathForDirectory(deep, false));
  EXPECT_LE(mapped.size(), 3 + longestDosDirectory);
  EXPECT_EQ(mapped.substr(0, 12), "C:\\A-VERY~1\\");
}

TEST(CommandTail, JoinsTheArgumentsWithoutLeadingBlanks) {
  const struct {
    const char* name;
    std::vector<const char*> arguments;
    const char* tail;
  } cases[] = {
      {"nothing", {"zudu"}, ""},
      {"help switch", {"zudu", "/?"}, "/?"},
      {"leading blanks go", {"zudu", "   /?"}, "/?"},
      {"trailing blank stays", {"zudu", "/? "}, "/? "},
      {"two arguments", {"zudu", "/H", "/h"}, "/H /h"},
      {"empty first argument", {"zudu", "", "/h"}, "/h"},
      {"tab stays", {"zudu", "\t/h"}, "\t/h"},
      {"all blanks", {"zudu", "   "}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        text(commandTailFromArguments(static_cast<int>(c.arguments.size()), c.arguments.data())),
        c.tail);
  }
  const std::string longArgument(400, 'x');
  const char* longArguments[] = {"zudu", longArgument.c_str()};
  EXPECT_EQ(commandTailFromArguments(2, longArguments).length(), Text::capacity);
}

TEST(ExitCodeSetting, TakesTheEnvironmentOverTheBuildDefault) {
  const std::string tooLong = "####" + std::string(300, 'x');
  const struct {
    const char* name;
    const char* environment;
    const char* buildDefault;
    bool accepted;
    const char* chosen;
  } cases[] = {
      {"build default", nullptr, "####", true, "####"},
      {"environment wins", "ab12", "####", true, "ab12"},
      {"blank inside", "a b!", "####", true, "a b!"},
      {"leading blank", " abc", "####", true, " abc"},
      {"tilde and space range ends", "~  !", "####", true, "~  !"},
      {"empty value refused", "", "####", false, ""},
      {"too short", "abc", "####", false, ""},
      {"too long", "abcde", "####", false, ""},
      {"trailing blank could never be typed", "abc ", "####", false, ""},
      {"control character", "ab\tc", "####", false, ""},
      {"non-ascii", "ab\xc3\xa9", "####", false, ""},
      {"longer than a text holds", tooLong.c_str(), "####", false, ""},
      {"a default that could not be typed", nullptr, "ab ", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Text chosen;
    EXPECT_EQ(chooseExitCode(c.environment, c.buildDefault, chosen), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(text(chosen), c.chosen);
    }
  }
}

// The interpreter of COMSPEC run by runShellCommand, played by a script.
class ShellCommandOnPty : public ConsoleOnPty {
 protected:
  void SetUp() override {
    ConsoleOnPty::SetUp();
    char directory[] = "/tmp/zudu-comspec-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    directory_ = directory;
  }
  void TearDown() override {
    unsetenv("COMSPEC");
    std::remove((directory_ + "/command").c_str());
    rmdir(directory_.c_str());
    ConsoleOnPty::TearDown();
  }

  // Makes COMSPEC a script that prints `output` (a printf format; $1, $2
  // and $# are its arguments).
  void interpreterPrinting(const std::string& output) {
    const std::string path = directory_ + "/command";
    std::ofstream(path) << "#!/bin/sh\necho warning >&2\nprintf '" << output
                        << "' \"$1\" \"$2\" \"$#\"\n";
    chmod(path.c_str(), 0755);
    setenv("COMSPEC", path.c_str(), 1);
  }

  std::string directory_;
};

TEST_F(ShellCommandOnPty, ShowsWhatTheInterpreterPrintsAndFollowsItsCursor) {
  TerminalConsole& console = startedConsole();
  PosixDosServices dos(console, 0, nullptr);
  // It gets "/C" and the command as two arguments, no shell in between;
  // what it says on standard error is no part of the screen.
  interpreterPrinting("\\r\\nFake DOS [%s|%s|%s]\\r\\n");
  dos.runShellCommand("VER");
  EXPECT_EQ(screenBytes(), "\r\nFake DOS [/C|VER|2]\r\n");
  EXPECT_EQ(console.cursorRow(), 6);
  EXPECT_EQ(console.cursorColumn(), 0);

  // A line wider than the screen goes on to the next row by the PC's rule.
  interpreterPrinting(std::string(85, 'x') + "%.0s%.0s%.0s");
  dos.runShellCommand("VER");
  EXPECT_EQ(screenBytes(), std::string(80, 'x') + "\r\n" + std::string(5, 'x'));
  EXPECT_EQ(console.cursorRow(), 7);
  EXPECT_EQ(console.cursorColumn(), 5);
}

TEST_F(ShellCommandOnPty, ShowsNothingWhenTheInterpreterCannotRunOrFails) {
  TerminalConsole& console = startedConsole();
  PosixDosServices dos(console, 0, nullptr);
  const std::string failing = directory_ + "/command";
  std::ofstream(failing) << "#!/bin/sh\necho 'cannot run /C'\nexit 1\n";
  chmod(failing.c_str(), 0755);
  for (const char* comspec :
       {static_cast<const char*>(nullptr), "", "/nonexistent/COMMAND.COM", failing.c_str()}) {
    SCOPED_TRACE(comspec == nullptr ? "no COMSPEC" : comspec);
    if (comspec == nullptr) {
      unsetenv("COMSPEC");
    } else {
      setenv("COMSPEC", comspec, 1);
    }
    type("k");
    dos.runShellCommand("VER");
    EXPECT_EQ(screenBytes(), "");
    EXPECT_EQ(console.cursorRow(), 4);
    EXPECT_EQ(console.cursorColumn(), 0);
    EXPECT_EQ(nextKey(), Key::ordinary('k')) << "a key typed meanwhile is kept";
  }
}

}  // namespace
}  // namespace zudu
