// The hold this program has on its terminal: raw mode while it runs, and the
// terminal given back as it was found on every way out (the exit code, the
// help, a signal, a crash, a lost terminal, a kill through the guard).
//
// A process has one controlling terminal and one set of signal handlers, so
// the saved state lives in this file's own storage, where a signal handler
// can reach it without taking any lock.
#pragma once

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

// For the guard, in place of a program that was killed: every mode off and
// the saved settings back, whichever the program had switched on.
void restoreTerminalForKilledProgram();

// Restores the terminal and ends the process with `status`.
[[noreturn]] void endTerminalSession(int status);

}  // namespace zudu
