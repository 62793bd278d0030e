#include "platform/terminal/child_group.h"

#include <signal.h>

#include "platform/terminal/terminal_guard.h"

namespace zudu {

namespace {

// Read by the signal handlers and the way out; 0 while no child runs.
volatile sig_atomic_t childGroup = 0;

}  // namespace

void noteChildGroup(pid_t group) {
  childGroup = group;
  tellGuardChildGroup(group);
}

void noteChildGroupEnded() {
  childGroup = 0;
  tellGuardChildGroup(0);
}

void endChildGroup() {
  const pid_t group = childGroup;
  if (group > 0) kill(-group, SIGKILL);
}

}  // namespace zudu
