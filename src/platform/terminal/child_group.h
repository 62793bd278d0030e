// The command interpreter that runShellCommand starts runs in a process
// group of its own, with whatever it starts. Every way out ends that group
// (the exit, a signal, a crash, a lost terminal; the guard after a kill), so
// nothing of it outlives the program.
#pragma once

#include <sys/types.h>

namespace zudu {

// The group of a child just started (its pid, as it leads the group).
void noteChildGroup(pid_t group);
// The child has been reaped and its group ended: nothing is left to end.
void noteChildGroupEnded();

// Ends the noted group with SIGKILL. Async-signal-safe; safe to call twice.
void endChildGroup();

}  // namespace zudu
