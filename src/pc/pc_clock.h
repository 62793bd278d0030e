// The PC's clock, by which the BIOS times a tone: 1193180 / 65536 ticks a
// second, a tick of about 55 ms.
#pragma once

#include <stdint.h>

namespace zudu {

inline constexpr uint32_t clockTickMicroseconds = 54925;

// The ticks a tone of durationMs sounds for (Console::playTone).
inline constexpr uint16_t toneTicks(uint16_t durationMs) {
  return static_cast<uint16_t>(durationMs / 55 + 1);
}

// Those ticks in milliseconds, for a host that times the tone by its own
// clock.
inline constexpr uint32_t toneMilliseconds(uint16_t durationMs) {
  return toneTicks(durationMs) * clockTickMicroseconds / 1000;
}

}  // namespace zudu
