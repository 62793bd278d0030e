#include "platform/terminal/terminal_log.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/terminal/posix_io.h"
#include "program/log_record.h"

namespace zudu {

namespace {

// The longest WHERE kept: a terminal's name is short ("pts/3", "tty1").
constexpr uint16_t longestWhere = 32;

struct OpenLog {
  int fd = -1;
  Text path;
  char where[longestWhere + 1] = {};
  // The calendar's local time when it was last read, in milliseconds, and
  // the monotonic clock then: a handler counts on from them. Read anew at
  // every record of the main flow, so that a suspended machine (the
  // monotonic clock stands still meanwhile) or a change to summer time
  // leaves the handler's count wrong for one stretch at most.
  int64_t calendarMs = 0;
  int64_t calendarMonotonicMs = 0;
  volatile sig_atomic_t failures = 0;
  volatile sig_atomic_t lastError = 0;
};
OpenLog log;

LogTime fromCalendar(const tm& calendar) {
  LogTime time;
  time.year = static_cast<uint16_t>(calendar.tm_year + 1900);
  time.month = static_cast<uint16_t>(calendar.tm_mon + 1);
  time.day = static_cast<uint16_t>(calendar.tm_mday);
  time.hour = static_cast<uint16_t>(calendar.tm_hour);
  time.minute = static_cast<uint16_t>(calendar.tm_min);
  // A leap second shows as :59.
  time.second = static_cast<uint16_t>(calendar.tm_sec < 60 ? calendar.tm_sec : 59);
  return time;
}

// Reads the calendar, and keeps it for the handlers with their signals held,
// so that none finds it half written.
LogTime readCalendar() {
  timespec real = {};
  clock_gettime(CLOCK_REALTIME, &real);
  tm calendar = {};
  localtime_r(&real.tv_sec, &calendar);
  const LogTime time = fromCalendar(calendar);
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  log.calendarMs = secondsSinceEpoch(time) * 1000 + real.tv_nsec / 1000000;
  log.calendarMonotonicMs = monotonicMilliseconds();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return time;
}

// The terminal's name without "/dev/", or "pid" and the process id.
void nameTerminal(int terminalFd, char (&where)[longestWhere + 1]) {
  char name[256];
  if (ttyname_r(terminalFd, name, sizeof name) == 0) {
    const char* shown = strncmp(name, "/dev/", 5) == 0 ? name + 5 : name;
    snprintf(where, sizeof where, "%.32s", shown);
  } else {
    snprintf(where, sizeof where, "pid%ld", static_cast<long>(getpid()));
  }
}

void write(LogEvent event, const Text& text, const LogTime& time) {
  if (log.fd < 0) return;
  const int savedErrno = errno;
  const Text record = logRecord(time, log.where, event, text, "\n");
  ssize_t written = 0;
  do {
    written = ::write(log.fd, record.data(), record.length());
  } while (written < 0 && errno == EINTR);
  if (written != record.length()) {
    // A short write is a full disk or file-size limit: the next would say.
    log.lastError = written < 0 ? errno : ENOSPC;
    log.failures = log.failures + 1;
  }
  errno = savedErrno;
}

}  // namespace

bool openTerminalLog(const char* path, int terminalFd, std::string& reason) {
  // O_NONBLOCK: a FIFO without a reader is refused, not waited on, and one
  // whose reader stalls loses records rather than freezing the decoy.
  const int fd =
      open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    const int error = errno;
    struct stat link = {};
    // O_NOFOLLOW's ELOOP (EMLINK on some BSDs) names no link as such.
    const bool isLink =
        (error == ELOOP || error == EMLINK) && lstat(path, &link) == 0 && S_ISLNK(link.st_mode);
    reason = isLink ? "Is a symbolic link" : strerror(error);
    return false;
  }
  if (isatty(fd)) {
    // Records on a terminal would show themselves, on the decoy's own one.
    close(fd);
    reason = "Is a terminal";
    return false;
  }
  readCalendar();
  if (log.fd >= 0) close(log.fd);
  log.path = Text(path);
  nameTerminal(terminalFd, log.where);
  log.failures = 0;
  log.lastError = 0;
  log.fd = fd;
  return true;
}

void recordInLog(LogEvent event, const Text& text) {
  write(event, text, readCalendar());
}

void recordInLogFromHandler(LogEvent event, const Text& text) {
  const int64_t nowMs = log.calendarMs + (monotonicMilliseconds() - log.calendarMonotonicMs);
  write(event, text, logTimeAt(nowMs / 1000));
}

Text signalName(int signalNumber) {
  struct Named {
    int number;
    const char* name;
  };
  static constexpr Named names[] = {
      {SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},
      {SIGQUIT, "SIGQUIT"}, {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},
      {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"},
  };
  for (const Named& named : names) {
    if (named.number == signalNumber) return named.name;
  }
  Text name("SIG");
  name.append(decimalText(static_cast<uint16_t>(signalNumber)));
  return name;
}

int statusAfterLogReport(int status) {
  if (log.failures == 0) return status;
  const uint16_t failures =
      log.failures < 65535 ? static_cast<uint16_t>(log.failures) : static_cast<uint16_t>(65535);
  const Text report = logFailureReport("zudu", failures, log.path, strerror(log.lastError));
  fprintf(stderr, "%.*s\n", static_cast<int>(report.length()), report.data());
  return status == 0 ? logFailedStatus : status;
}

}  // namespace zudu
