// What the DOS platform needs of the real-mode PC: software interrupts,
// memory in other segments and I/O ports. The program keeps DS = ES = SS on
// its own segment (the compiler assumes so); other segments are reached
// through FS.
#pragma once

#include <stdint.h>

// Call the handler of INT 10h, 21h, 2Fh or 33h as INT does, with BX:AX in
// the first argument and DX:CX in the second (SI gets BX as well), and
// return DX:CX:BX:AX as the handler left them; its flags land in
// interruptFlags. A vector of 0000:0000 is not called. DS and ES are this
// program's segment.
using InterruptEntry = __attribute__((regparm(3))) uint64_t(uint32_t bxax, uint32_t dxcx);
extern "C" InterruptEntry int10h, int21h, int2Fh, int33h;
extern "C" uint16_t interruptFlags;

// The break keys (start.S): while the decoy runs DOS's extended break
// checking is off and the BIOS Ctrl-Break interrupt (INT 1Bh) does not reach
// DOS; releaseBreakKeys puts both back as they were found at start-up,
// captureBreakKeys takes them over again.
extern "C" void captureBreakKeys();
extern "C" void releaseBreakKeys();

namespace zudu::dos {

constexpr uint16_t withHigh(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>(high << 8 | low);
}

constexpr uint16_t carryFlag = 0x0001;
constexpr uint16_t zeroFlag = 0x0040;

// The registers an interrupt handler gave back, in two 32-bit halves so
// that the value needs no 8-byte alignment on the stack.
struct Registers {
  uint32_t bxax;
  uint32_t dxcx;

  uint16_t ax() const { return static_cast<uint16_t>(bxax); }
  uint16_t bx() const { return static_cast<uint16_t>(bxax >> 16); }
  uint16_t cx() const { return static_cast<uint16_t>(dxcx); }
  uint16_t dx() const { return static_cast<uint16_t>(dxcx >> 16); }
  uint8_t al() const { return static_cast<uint8_t>(bxax); }
  uint8_t bl() const { return static_cast<uint8_t>(bxax >> 16); }
  uint8_t dl() const { return static_cast<uint8_t>(dxcx >> 16); }
  uint8_t dh() const { return static_cast<uint8_t>(dxcx >> 24); }
};

[[gnu::always_inline]] inline Registers interrupt(InterruptEntry* entry, uint16_t ax,
                                                  uint16_t bx = 0, uint16_t cx = 0,
                                                  uint16_t dx = 0) {
  const uint64_t returned =
      entry(static_cast<uint32_t>(bx) << 16 | ax, static_cast<uint32_t>(dx) << 16 | cx);
  return {static_cast<uint32_t>(returned), static_cast<uint32_t>(returned >> 32)};
}

// A byte or word in another segment, reached through FS after selectSegment.
// Nothing that may change FS (an interrupt call) may come between the two.
using FarByte = volatile uint8_t __attribute__((address_space(257)));
using FarWord = volatile uint16_t __attribute__((address_space(257)));

inline void selectSegment(uint16_t segment) {
  asm volatile("movw %0, %%fs" : : "r"(segment) : "memory");
}

inline FarByte* farBytes(uint16_t offset) {
  return reinterpret_cast<FarByte*>(offset);
}
inline FarWord* farWord(uint16_t offset) {
  return reinterpret_cast<FarWord*>(offset);
}

// The segment the program runs in: its PSP, code, data and stack.
inline uint16_t ownSegment() {
  uint16_t segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

inline void writePort(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

inline uint8_t readPort(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

}  // namespace zudu::dos
