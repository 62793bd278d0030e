// The hold this program has on its terminal: raw mode while it runs, the
// signals that end it, and the terminal given back as it was found on every
// way out (the exit code, the help, a signal, a crash, a lost terminal).
//
// A process has one controlling terminal and one set of signal handlers, so
// the saved state lives in this file's own storage, where a signal handler
// can reach it without taking any lock.
#pragma once

#include <stdint.h>

namespace zudu {

// Takes the terminal on inputFd (the keyboard) and outputFd (the screen):
// saves its settings, installs the signal handlers and switches to raw mode.
// False when the settings cannot be read or changed; nothing is changed then.
bool beginTerminalSession(int inputFd, int outputFd);

// The terminal modes the console switches on, so that every way out
// switches off exactly those.
void noteMouseTrackingOn();
void noteCursorHidden(bool hidden);
void noteMouseReportSeen();

// Gives the terminal back: mouse tracking off, the cursor shown, the saved
// settings. Safe to call more than once and from a signal handler.
void restoreTerminal();

// Restores the terminal and ends the process with `status`.
[[noreturn]] void endTerminalSession(int status);

// Restores the terminal and ends the process as `signalNumber` would have,
// so the parent sees the usual status.
[[noreturn]] void endBySignal(int signalNumber);

// The read end of a pipe that becomes readable when a signal arrives, for
// poll(2) to wake on.
int signalWakeDescriptor();

// Empties that pipe once poll(2) has found it readable.
void drainSignalWake();

// The first of SIGINT, SIGTERM, SIGHUP and SIGQUIT that arrived since the
// last call, or 0. SIGTERM, SIGHUP and SIGQUIT come before SIGINT.
int takeEndingSignal();
// True once after the terminal's size has changed (SIGWINCH).
bool takeResize();

// Gives the child of runShellCommand what it needs: the default signal
// actions (ignored ones are inherited across exec) and an empty mask.
void resetSignalsForChild();

// Makes a pipe whose ends are closed on exec, and when `nonBlocking` never
// block. False when the system has none to give.
bool openPipe(int ends[2], bool nonBlocking);

// Writes all of `count` bytes, waiting out interruptions and, with poll(2),
// a terminal that someone set non-blocking while it is full. False when the
// terminal is gone (EIO, EBADF, a hang-up).
bool writeAll(int fd, const char* bytes, uint64_t count);

// Milliseconds on a clock that never jumps.
int64_t monotonicMilliseconds();

}  // namespace zudu
