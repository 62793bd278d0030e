#include "platform/terminal/posix_io.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "platform/terminal/terminal_signals.h"

namespace zudu {

namespace {

// How long the way out waits for a terminal that takes no output before it
// gives the modes back without the last sequences: it must never hang.
constexpr int restoringPatienceMs = 1000;

// A write failed with EAGAIN: another process set O_NONBLOCK on the
// terminal that it shares with this one (the flag belongs to the open file,
// not to a descriptor).
bool wouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

bool hungUp(const pollfd& descriptor) {
  return (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Waits until `fd` takes output again; false when the terminal is gone (a
// hang-up or an error). SIGTERM, SIGHUP and SIGQUIT end the program even
// while the terminal takes nothing; the wake-up of another signal is handed
// on to the main flow's next wait.
bool waitUntilWritable(int fd, bool& wakeTaken) {
  pollfd descriptors[2] = {{fd, POLLOUT, 0}, {signalWakeDescriptor(), POLLIN, 0}};
  for (;;) {
    const int ready = poll(descriptors, 2, -1);
    endOnTerminatingSignal();
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (hungUp(descriptors[0])) return false;
    if ((descriptors[0].revents & POLLOUT) != 0) return true;
    if (descriptors[1].revents != 0) {
      drainSignalWake();
      wakeTaken = true;
    }
  }
}

}  // namespace

void writeWhileRestoring(int fd, const char* bytes, uint64_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && wouldBlock(errno)) {
      // poll(2) is async-signal-safe; a terminal that stays full is given
      // up on.
      pollfd output = {fd, POLLOUT, 0};
      if (poll(&output, 1, restoringPatienceMs) == 1 && !hungUp(output)) continue;
      return;
    }
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<uint64_t>(written);
  }
}

bool writeAll(int fd, const char* bytes, uint64_t count) {
  bool wakeTaken = false;
  bool terminalThere = true;
  while (count > 0 && terminalThere) {
    const ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) {
      // SIGTERM, SIGHUP and SIGQUIT end the program even while the terminal
      // does not take output.
      endOnTerminatingSignal();
      continue;
    }
    if (written < 0 && wouldBlock(errno)) {
      terminalThere = waitUntilWritable(fd, wakeTaken);
      continue;
    }
    // EIO, EBADF and the like: the terminal is gone.
    if (written <= 0) terminalThere = false;
    if (written > 0) {
      bytes += written;
      count -= static_cast<uint64_t>(written);
    }
  }
  if (wakeTaken) wakeMainFlow();
  return terminalThere;
}

bool openPipe(int ends[2], bool nonBlocking) {
#if ZUDU_HAVE_PIPE2
  // Linux and the BSDs: both flags set as the pipe is made.
  return pipe2(ends, O_CLOEXEC | (nonBlocking ? O_NONBLOCK : 0)) == 0;
#else
  // POSIX: set afterwards, before anything can be started that inherits
  // them (the program has one thread).
  if (pipe(ends) != 0) return false;
  for (int end = 0; end < 2; ++end) {
    const bool flagsSet =
        fcntl(ends[end], F_SETFD, FD_CLOEXEC) == 0 &&
        (!nonBlocking || fcntl(ends[end], F_SETFL, fcntl(ends[end], F_GETFL) | O_NONBLOCK) == 0);
    if (!flagsSet) {
      close(ends[0]);
      close(ends[1]);
      return false;
    }
  }
  return true;
#endif
}

int64_t monotonicMilliseconds() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace zudu
