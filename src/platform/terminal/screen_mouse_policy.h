// GNU screen (4.9) holds a lone Esc back, until the next key, for as long as
// it reports the mouse, with any tracking mode: there the console asks for
// mouse reports only while the mouse is watched, so Esc reaches the prompt.
#pragma once

namespace zudu {

// True for a terminal that holds Esc back while it reports the mouse. Told
// by screen's own variable STY, or by a TERM of screen's kind that tmux
// (which sets TMUX) has not set. Each argument may be null.
bool holdsEscWhileReportingTheMouse(const char* sty, const char* term, const char* tmux);

}  // namespace zudu
