// The DOS side of a POSIX system: working directories as DOS paths and the
// command interpreter.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "console_on_pty.h"
#include "platform/terminal/dos_path.h"
#include "platform/terminal/posix_dos_services.h"

namespace zudu {
namespace {

std::string text(const Text& t) {
  return std::string(t.data(), t.length());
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
