// The PC speaker where the system lets a program play it (the Linux virtual
// console, pc_speaker-linux.cpp); elsewhere there is none
// (pc_speaker-posix.cpp) and the console's tone is the terminal's bell.
#pragma once

#include <stdint.h>

namespace zudu {

// True when the terminal on `fd` has a speaker this program can play.
bool canPlayTheSpeaker(int fd);

// Starts a tone of `lengthMs` at `frequencyHz` (above 0) and returns at once;
// false when none sounds.
bool playTheSpeaker(int fd, int64_t lengthMs, uint16_t frequencyHz);

}  // namespace zudu
