// The owner's log on a POSIX terminal: how it is opened or refused, what a
// record looks like in the file, and what a log that cannot be written does.
#include "platform/terminal/terminal_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace zudu {
namespace {

// Gives each test a directory of its own under /tmp and removes it afterwards. The log is state of
// the whole process: the recording and reporting calls take no handle and act on whichever log was
// opened last, so a test that records has to open its own file first.
class TerminalLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zudu-log-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // The log may still be open here. POSIX lets an open file be unlinked, so the directory goes
  // away all the same.
  void TearDown() override { system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const char* name) const { return dir_ + "/" + name; }

  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  // The descriptor this process holds on `file`, or -1.
  static int descriptorOf(const std::string& file) {
    // Finds the lowest matching descriptor under 1024. `file` must be an absolute path free of
    // symbolic links, because /proc gives the resolved one.
    for (int fd = 0; fd < 1024; ++fd) {
      char link[4096];
      const std::string proc = "/proc/self/fd/" + std::to_string(fd);
      // readlink adds no terminating zero, so the string is built from the returned length.
      const ssize_t length = readlink(proc.c_str(), link, sizeof link);
      if (length > 0 && std::string(link, static_cast<size_t>(length)) == file) return fd;
    }
    return -1;
  }

  std::string dir_;
};

TEST_F(TerminalLogTest, CreatesTheFileForItsOwnerAloneAndAppends) {
  const std::string log = path("zudu.log");
  {
    // The inner scope closes the stream, which puts this line on disk before the log is opened to
    // append after it.
    std::ofstream earlier(log);
    earlier << "an earlier line\n";
  }
  const std::string fresh = path("fresh.log");
  // With the mask at 0 the permissions come from the open call alone; a strict mask such as 077
  // would turn 0666 into 0600 and hide a mistake. The mask is put back before the first assertion,
  // so a failure cannot leave it at 0.
  const mode_t mask = umask(0);
  std::string reason;
  const bool opened = openTerminalLog(fresh.c_str(), -1, reason);
  umask(mask);
  ASSERT_TRUE(opened) << reason;
  struct stat status = {};
  ASSERT_EQ(stat(fresh.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // Never inherited by the interpreter run for VER.
  const int fd = descriptorOf(fresh);
  ASSERT_GE(fd, 0);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

  ASSERT_TRUE(openTerminalLog(log.c_str(), -1, reason)) << reason;
  EXPECT_EQ(descriptorOf(fresh), -1) << "the log before is closed";
  recordInLog(LogEvent::start, "C:\\>");
  recordInLog(LogEvent::typed, "dir");
  recordInLogFromHandler(LogEvent::endSignal, signalName(SIGTERM));
  // Without a terminal the process tells itself apart.
  const std::string where = "pid" + std::to_string(getpid());
  // For process 4321 the second record is its time followed by "pid4321 typed dir".
  const std::string time = "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ";
  // regex_match has to cover the whole file, so a lost earlier line or an extra record fails too.
  EXPECT_TRUE(std::regex_match(
      contents(log), std::regex("an earlier line\n" + time + where + " start C:\\\\>\n" + time +
                                where + " typed dir\n" + time + where + " end signal SIGTERM\n")))
      << contents(log);
  EXPECT_EQ(statusAfterLogReport(0), 0);
}

TEST_F(TerminalLogTest, AHandlersClockAgreesWithTheCalendar) {
  const std::string log = path("clock.log");
  std::string reason;
  ASSERT_TRUE(openTerminalLog(log.c_str(), -1, reason));
  recordInLog(LogEvent::blank, "");
  recordInLogFromHandler(LogEvent::wake, "");
  const std::string lines = contents(log);
  ASSERT_NE(lines.find(" blank\n"), std::string::npos);
  ASSERT_NE(lines.find(" wake\n"), std::string::npos);
  // Gives the second of the day: strptime stops after the time, and the date it read is left out.
  const auto seconds = [](const std::string& line) {
    tm calendar = {};
    strptime(line.c_str(), "%Y-%m-%d %H:%M:%S", &calendar);
    return calendar.tm_hour * 3600 + calendar.tm_min * 60 + calendar.tm_sec;
  };
  const size_t second = lines.find('\n') + 1;
  const int apart = seconds(lines.substr(second)) - seconds(lines);
  // The clock may tick between the two records, which gives 1. Across midnight 23:59:59 is 86399
  // and 00:00:00 is 0, which gives -86399.
  EXPECT_TRUE(apart == 0 || apart == 1 || apart == -86399) << lines;
}

TEST_F(TerminalLogTest, RefusesWhatCannotBeALog) {
  ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
  // The link's target does not exist, so an open that followed the link could create it; the check
  // after the loop looks for that.
  ASSERT_EQ(symlink(path("target.log").c_str(), path("link.log").c_str()), 0);
  // No one reads this FIFO. A blocking open for writing would wait for a reader, while a
  // non-blocking one fails at once with the reason expected below.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  // O_NOCTTY keeps the new terminal from becoming this process's controlling one. The descriptor
  // stays open until the cases are done, as the path from ptsname lasts only as long as it does.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string terminalPath = ptsname(terminal);
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {path("folder"), "Is a directory"},
      {path("missing/zudu.log"), "No such file or directory"},
      {path("link.log"), "Is a symbolic link"},
      {path("fifo"), "No such device or address"},
      {terminalPath, "Is a terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string reason;
    EXPECT_FALSE(openTerminalLog(c.path.c_str(), -1, reason));
    EXPECT_EQ(reason, c.reason);
  }
  EXPECT_NE(access(path("target.log").c_str(), F_OK), 0) << "nothing made through the link";
  close(terminal);
}

TEST_F(TerminalLogTest, RefusesAFileTheUserMayNotWrite) {
  // Root may write anywhere: the case runs as nobody then.
  const std::string log = path("locked.log");
  { std::ofstream locked(log); }
  ASSERT_EQ(chmod(log.c_str(), 0400), 0);
  // mkdtemp makes the directory 0700. Without this, nobody would be stopped at the directory with
  // the same "Permission denied", and the file's own mode would go untested.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  // Dropping root cannot be undone, so it happens in a child and the test process keeps its
  // rights.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. Status 2
    // sets a failed drop apart from a wrong answer, which is 1.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    std::string reason;
    const bool opened = openTerminalLog(log.c_str(), -1, reason);
    // _exit skips the exit handlers and buffered output that the child copied from the test
    // runner.
    _exit(!opened && reason == "Permission denied" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(TerminalLogTest, AFullDiskIsCountedAndSaidAfterTheEnd) {
  std::string reason;
  // /dev/full opens normally and fails each write with ENOSPC, so the loss shows up only when
  // records are written.
  ASSERT_TRUE(openTerminalLog("/dev/full", -1, reason)) << reason;
  recordInLog(LogEvent::start, "C:\\>");
  recordInLog(LogEvent::typed, "dir");
  recordInLogFromHandler(LogEvent::endSignal, signalName(SIGHUP));
  testing::internal::CaptureStderr();
  // The count takes in all three records, the one from the handler's path included.
  EXPECT_EQ(statusAfterLogReport(0), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zudu: 3 log records could not be written to /dev/full: No space left on device\n");
  // A run that ends otherwise keeps its own status.
  testing::internal::CaptureStderr();
  EXPECT_EQ(statusAfterLogReport(1), 1);
  // Ends the capture; what it holds is not checked.
  testing::internal::GetCapturedStderr();
}

TEST(SignalName, NamesTheSignalsThatEndADecoy) {
  const std::pair<int, const char*> cases[] = {
      {SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},
      {SIGQUIT, "SIGQUIT"}, {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},
      {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"},
  };
  for (const auto& [number, name] : cases) {
    const Text text = signalName(number);
    EXPECT_EQ(std::string(text.data(), text.length()), name);
  }
}

}  // namespace
}  // namespace zudu
