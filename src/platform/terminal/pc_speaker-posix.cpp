#include "platform/terminal/pc_speaker.h"

namespace zudu {

// No console speaker to play: the tone is the terminal's bell.
bool canPlayTheSpeaker(int) {
  return false;
}
bool playTheSpeaker(int, int64_t, uint16_t) {
  return false;
}

}  // namespace zudu
