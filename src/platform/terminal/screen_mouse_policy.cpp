/*
 * Judges the terminal purely from the strings passed in, reading no environment itself.
 */
#include "platform/terminal/screen_mouse_policy.h"

#include <string.h>

namespace zudu {

bool holdsEscWhileReportingTheMouse(const char* sty, const char* term, const char* tmux) {
  if (sty != nullptr && sty[0] != '\0') return true;
  // Only the prefix counts, so "screen-256color" matches too.
  const bool screenTerm = term != nullptr && strncmp(term, "screen", 6) == 0;
  return screenTerm && (tmux == nullptr || tmux[0] == '\0');
}

}  // namespace zudu
