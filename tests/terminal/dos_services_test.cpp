// The DOS side of a POSIX system: working directories as DOS paths and the
// command interpreter.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

// PR_SET_CHILD_SUBREAPER: what the decoy leaves behind becomes this test's.
#if __has_include(<sys/prctl.h>)
#include <sys/prctl.h>
#endif

#include <fstream>
#include <sstream>
#include <string>

#include "console_on_pty.h"
#include "platform/terminal/dos_path.h"
#include "platform/terminal/posix_dos_services.h"
#include "platform/terminal/terminal_modes.h"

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

// Waits until `done` holds, for at most waitLimitMs; false when it never
// did. For what no descriptor can wait on: files and ended processes.
template <typename Condition>
bool waitUntil(Condition done) {
  const int64_t deadline = monotonicMilliseconds() + waitLimitMs;
  while (!done()) {
    if (monotonicMilliseconds() >= deadline) return false;
    usleep(5000);
  }
  return true;
}

// True once `pid` has ended and, when it was this process's (the decoy, or
// what the decoy left), been reaped: every ended child is reaped first.
bool gone(pid_t pid) {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// The decoy at its start, running VER, in a process of its own: the session
// leader of the pseudo-terminal, as a shell would start it. Never returns.
[[noreturn]] void runDecoyShowingTheVersion(int master, int slave) {
  close(master);
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  if (!beginTerminalSession(slave, slave)) _exit(3);
  TerminalConsole console(slave, slave);
  console.start();
  PosixDosServices dos(console, 0, nullptr);
  dos.runShellCommand("VER");
  dos.endProgram();
}

TEST(ShellCommandOnAWayOut, NothingOfTheInterpreterOutlivesTheDecoy) {
#if defined(PR_SET_CHILD_SUBREAPER)
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
#else
  GTEST_SKIP() << "no way to reap what the decoy leaves behind";
#endif
  char directory[] = "/tmp/zudu-comspec-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string pids = std::string(directory) + "/pids";
  const std::string interpreter = std::string(directory) + "/command";
  // A slow interpreter with a child of its own, which says who they are.
  std::ofstream(interpreter) << "#!/bin/sh\nsleep 600 &\necho $$ $! > '" << pids << ".new'\nmv '"
                             << pids << ".new' '" << pids << "'\nwait\n";
  chmod(interpreter.c_str(), 0755);
  setenv("COMSPEC", interpreter.c_str(), 1);

  const int lostTerminal = 0;
  const struct {
    const char* name;
    int signalNumber;  // or lostTerminal: the pseudo-terminal's master closed
  } cases[] = {
      {"SIGINT", SIGINT},   {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP},
      {"SIGQUIT", SIGQUIT}, {"SIGKILL", SIGKILL}, {"the terminal lost", lostTerminal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(pids.c_str());
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The answers to the start's queries, typed ahead.
    const std::string answers = "\x1b[5;1R\x1b[?62c";
    ASSERT_EQ(write(master, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    const pid_t decoy = fork();
    ASSERT_GE(decoy, 0);
    if (decoy == 0) runDecoyShowingTheVersion(master, slave);
    close(slave);

    pid_t shell = 0;
    pid_t child = 0;
    EXPECT_TRUE(waitUntil([&] { return std::ifstream(pids) >> shell >> child && child > 0; }))
        << "the interpreter never started";
    if (c.signalNumber == lostTerminal) {
      close(master);
      master = -1;
    } else {
      kill(decoy, c.signalNumber);
    }
    EXPECT_TRUE(waitUntil([&] { return gone(decoy); })) << "the decoy did not end";
    for (const pid_t pid : {shell, child}) {
      if (pid > 0) {
        EXPECT_TRUE(waitUntil([&] { return gone(pid); })) << pid << " outlived it";
      }
    }
    // Whatever is left when this fails is ended; the guard ends on its own.
    for (const pid_t pid : {decoy, shell, child}) {
      if (pid > 0 && !gone(pid)) kill(pid, SIGKILL);
    }
    EXPECT_TRUE(waitUntil([] { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }))
        << "a process of the decoy did not end";
    if (master >= 0) close(master);
  }
  unsetenv("COMSPEC");
  std::remove(pids.c_str());
  std::remove(interpreter.c_str());
  rmdir(directory);
#if defined(PR_SET_CHILD_SUBREAPER)
  prctl(PR_SET_CHILD_SUBREAPER, 0);
#endif
}

}  // namespace
}  // namespace zudu
