#include "platform/terminal/posix_io.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

// Set once a write of the way out has given up on a terminal that takes
// nothing: the rest of the way out gives up at once.
volatile sig_atomic_t terminalStalled = 0;

// Waits until `fd` takes output again; false when the terminal is gone (a
// hang-up or an error). It returns, true, when SIGTERM, SIGHUP or SIGQUIT
// arrives, which end the program even while the terminal takes nothing; the
// wake-up of another signal is handed on to the main flow's next wait.
bool waitUntilWritable(int fd, bool& wakeTaken) {
  pollfd descriptors[2] = {{fd, POLLOUT, 0}, {signalWakeDescriptor(), POLLIN, 0}};
  for (;;) {
    const int ready = poll(descriptors, 2, -1);
    if (terminatingSignalArrived()) return true;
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

// What the bytes written so far leave open: an escape sequence (ESC, or CSI
// without its final byte), or the bytes a UTF-8 character still needs. Each
// write of the console begins with neither open.
struct OpenSequence {
  bool escape = false;
  bool controlSequence = false;
  uint64_t characterBytesLeft = 0;
};

OpenSequence openAfter(const char* bytes, uint64_t count) {
  OpenSequence open;
  for (uint64_t index = 0; index < count; ++index) {
    const auto byte = static_cast<unsigned char>(bytes[index]);
    if (open.escape) {
      // ESC [ begins a control sequence; a final byte ends either.
      if (!open.controlSequence && byte == '[') {
        open.controlSequence = true;
      } else if (byte >= (open.controlSequence ? 0x40 : 0x30) && byte <= 0x7E) {
        open = OpenSequence();
      }
    } else if (open.characterBytesLeft > 0 && (byte & 0xC0) == 0x80) {
      --open.characterBytesLeft;
    } else {
      open = OpenSequence();
      open.escape = byte == 0x1B;
      if ((byte & 0xE0) == 0xC0) open.characterBytesLeft = 1;
      if ((byte & 0xF0) == 0xE0) open.characterBytesLeft = 2;
      if ((byte & 0xF8) == 0xF0) open.characterBytesLeft = 3;
    }
  }
  return open;
}

// Ends the program for the SIGTERM, SIGHUP or SIGQUIT that cut a write
// short after `written` of its `count` bytes, so that the terminal reads the
// restore that follows as the sequences it is: an escape sequence left open
// is cancelled with CAN (one byte, however long the sequence), a character
// left open is finished (CAN would show an error glyph in its place).
[[noreturn]] void endCutShort(int fd, const char* bytes, uint64_t written, uint64_t count) {
  const OpenSequence open = openAfter(bytes, written);
  if (open.escape) {
    constexpr char cancel[] = "\x18";
    writeWhileRestoring(fd, cancel, sizeof cancel - 1);
  } else if (open.characterBytesLeft > 0 && open.characterBytesLeft <= count - written) {
    writeWhileRestoring(fd, bytes + written, open.characterBytesLeft);
  }
  endOnTerminatingSignal();
  // Only a terminating signal brings the program here.
  _exit(1);
}

}  // namespace

void writeWhileRestoring(int fd, const char* bytes, uint64_t count) {
  // Each write once poll(2) says the terminal takes output: a blocking write
  // would wait for ever on a terminal that takes nothing (a reader that
  // stopped, Scroll Lock), and the way out must never hang. One write(2) a
  // sequence, so that no other process's output lands inside it.
  while (count > 0 && terminalStalled == 0) {
    pollfd output = {fd, POLLOUT, 0};
    const int ready = poll(&output, 1, restoringPatienceMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready != 1 || hungUp(output)) {
      terminalStalled = 1;
      return;
    }
    const ssize_t written = write(fd, bytes, count);
    if (written < 0 && (errno == EINTR || wouldBlock(errno))) continue;
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<uint64_t>(written);
  }
}

bool writeAll(int fd, const char* bytes, uint64_t count) {
  bool wakeTaken = false;
  bool terminalThere = true;
  uint64_t written = 0;
  while (written < count && terminalThere) {
    // SIGTERM, SIGHUP and SIGQUIT end the program even while the terminal
    // does not take output: after an interrupted write, a partial one or a
    // wait.
    if (terminatingSignalArrived()) endCutShort(fd, bytes, written, count);
    const ssize_t got = write(fd, bytes + written, count - written);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && wouldBlock(errno)) {
      terminalThere = waitUntilWritable(fd, wakeTaken);
      continue;
    }
    // EIO, EBADF and the like: the terminal is gone.
    if (got <= 0) terminalThere = false;
    if (got > 0) written += static_cast<uint64_t>(got);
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
