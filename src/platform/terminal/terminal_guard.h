// SIGKILL cannot be caught, so a small child keeps the saved settings and
// waits on a pipe that only this process can write to. When the pipe closes
// without the word that the terminal was restored, the program was killed,
// and the guard gives the terminal back in its place. Without a guard (fork
// failed) everything else still works.
#pragma once

#include <signal.h>

namespace zudu {

// Forks the guard once the terminal's settings are saved, with the program's
// signals held; the guard sets its mask to `unblocked` once it ignores them.
void startGuard(const sigset_t& unblocked);

// Tells the guard that the terminal is given back, so it leaves it alone.
void tellGuardRestored();

}  // namespace zudu
