// SIGKILL cannot be caught, so a small child keeps the saved settings and
// waits on a pipe that only this process can write to. When the pipe closes
// without the word that the terminal was restored, the program was killed,
// and the guard gives the terminal back in its place and ends the child
// group the program had running. Without a guard (fork
// failed) everything else still works.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace zudu {

// Forks the guard once the terminal's settings are saved, with the program's
// signals held; the guard sets its mask to `unblocked` once it ignores them.
void startGuard(const sigset_t& unblocked);

// Tells the guard that the terminal is given back, so it leaves it alone.
void tellGuardRestored();

// Tells the guard which child group to end after a kill (0: none).
void tellGuardChildGroup(pid_t group);

}  // namespace zudu
