// The signals that end the program, a resize, and a crash: each handler only
// notes what came and wakes the main flow through a pipe, which acts on it at
// its next wait, so no signal cuts into a half-written escape sequence.
#pragma once

#include <signal.h>

namespace zudu {

// Makes the pipe that wakes poll(2) when a signal arrives. False when the
// system has none to give.
bool openSignalWake();

// Blocks the signals the program acts on until installSignalHandlers, and
// gives the mask as it was in `unblocked`.
void holdSignals(sigset_t& unblocked);

// Installs the handlers and sets the mask back to `unblocked`.
void installSignalHandlers(const sigset_t& unblocked);

// Restores the terminal and ends the process as `signalNumber` would have,
// so the parent sees the usual status.
[[noreturn]] void endBySignal(int signalNumber);

// True when SIGTERM, SIGHUP or SIGQUIT has arrived: they end the program at
// once, even in a wait on a terminal that takes no output.
bool terminatingSignalArrived();
// Ends the program for that signal when one has arrived.
void endOnTerminatingSignal();

// The read end of a pipe that becomes readable when a signal arrives, for
// poll(2) to wake on.
int signalWakeDescriptor();

// Empties that pipe once poll(2) has found it readable.
void drainSignalWake();

// Makes that pipe readable again, for a wake that was drained elsewhere.
void wakeMainFlow();

// The first of SIGINT, SIGTERM, SIGHUP and SIGQUIT that arrived since the
// last call, or 0. SIGTERM, SIGHUP and SIGQUIT come before SIGINT.
int nextEndingSignal();
// True once after the terminal's size has changed (SIGWINCH).
bool resizeArrived();

// Gives the child of runShellCommand what it needs: the default signal
// actions (ignored ones are inherited across exec) and an empty mask.
void resetSignalsForChild();

}  // namespace zudu
