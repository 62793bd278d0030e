// The decoy's settings as the page's address gives them: the prompt's
// directory and the command tail from the query (?dir=C:\DOS&tail=/?), the
// exit code from the fragment (#code=ab1!), each checked before the screen
// shows anything.
#pragma once

#include "shell/text.h"

namespace zudu {

// The longest directory DOS keeps after "C:\".
inline constexpr uint16_t longestDirectory = 63;
// The longest command tail DOS hands a program.
inline constexpr uint16_t longestCommandTail = 126;

// True for a DOS directory as a prompt shows it: a drive letter, ":\", then
// at most 63 characters of 8.3 names divided by single backslashes, with no
// backslash at the end. Letters of either case; the prompt shows them in
// upper case (toDosCase).
bool isDosDirectory(const Text& path);
Text toDosCase(const Text& path);

// Why a start was refused, one line each.
inline constexpr const char* directoryRefusal =
    "zudu: dir must be a drive, :\\ and at most 63 characters of 8.3 names";
inline constexpr const char* commandTailRefusal = "zudu: tail must be at most 126 characters";
inline constexpr const char* exitCodeRefusalOnPage =
    "zudu: code must be 4 printable ASCII characters, no trailing space";

}  // namespace zudu
