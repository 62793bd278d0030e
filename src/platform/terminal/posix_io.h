// The POSIX calls the terminal platform makes the same way everywhere: whole
// writes to a terminal that may stall, pipes that do not leak into children,
// and a clock that never jumps.
#pragma once

#include <stdint.h>

namespace zudu {

// Makes a pipe whose ends are closed on exec, and when `nonBlocking` never
// block. False when the system has none to give.
bool openPipe(int ends[2], bool nonBlocking);

// Writes all of `count` bytes, waiting out interruptions and, with poll(2),
// a terminal that someone set non-blocking while it is full. False when the
// terminal is gone (EIO, EBADF, a hang-up). SIGTERM, SIGHUP and SIGQUIT end
// the program in the middle of it, with no sequence left open.
bool writeAll(int fd, const char* bytes, uint64_t count);

// Writes `count` bytes for the way out, from a signal handler too: gives up
// on a terminal that takes no output for a second, and from then on at once,
// so the way out never hangs.
void writeWhileRestoring(int fd, const char* bytes, uint64_t count);

// Milliseconds on a clock that never jumps.
int64_t monotonicMilliseconds();

}  // namespace zudu
