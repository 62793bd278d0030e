#include <linux/kd.h>
#include <sys/ioctl.h>

#include "platform/terminal/pc_speaker.h"

namespace zudu {

// KDGKBTYPE answers only on a real virtual console, where the PC speaker
// can be played.
bool canPlayTheSpeaker(int fd) {
  int keyboardType = 0;
  return ioctl(fd, KDGKBTYPE, &keyboardType) == 0;
}

// KDMKTONE: the PC speaker for `length` ms (high word) at the timer divisor
// of the pitch (low word); it returns at once. The PC's timer runs at
// 1193180 Hz; a tone's divisor is that over the pitch.
bool playTheSpeaker(int fd, int64_t lengthMs, uint16_t frequencyHz) {
  constexpr uint32_t timerFrequency = 1193180;
  uint32_t divisor = timerFrequency / frequencyHz;
  if (divisor > 0xFFFF) divisor = 0xFFFF;
  const unsigned long tone = (static_cast<unsigned long>(lengthMs) << 16) | divisor;
  return ioctl(fd, KDMKTONE, tone) == 0;
}

}  // namespace zudu
