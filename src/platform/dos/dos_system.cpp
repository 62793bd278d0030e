#include "platform/dos/dos_system.h"

#include "platform/dos/real_mode.h"

namespace zudu::dos {

namespace {

// Offsets in the program segment prefix, which starts the program's own
// segment.
constexpr uint16_t memoryTopOffset = 0x02;    // segment just past the memory block
constexpr uint16_t environmentOffset = 0x2c;  // segment of the environment block
constexpr uint16_t tailOffset = 0x80;         // count, then the tail and CR

// The PSP's words are read through FS: offset 2 of a near pointer would do,
// but a near pointer to the PSP's start is a null pointer to the compiler.
uint16_t pspWord(uint16_t offset) {
  selectSegment(ownSegment());
  return *farWord(offset);
}

uint16_t nearOffset(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

// A file control block with no drive and a blank name, as a command line
// without file names gives one.
constexpr char emptyFcb[16] = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// INT 21h 4B00h's parameter block.
struct ExecParameters {
  uint16_t environmentSegment;  // 0: the child gets a copy of this program's environment
  uint16_t tailOffset;
  uint16_t tailSegment;
  uint16_t fcb1Offset;
  uint16_t fcb1Segment;
  uint16_t fcb2Offset;
  uint16_t fcb2Segment;
};

// The longest command that fits a command tail: "/C ", the command and CR
// in the 127 bytes after the count.
constexpr uint16_t longestCommand = 126 - 3;

// The longest path DOS takes for a program, its closing NUL not counted.
constexpr uint16_t longestPath = 127;

}  // namespace

Text DosSystem::currentDirectory(uint8_t drive) {
  uint8_t number = drive;
  // INT 21h 19h: the current drive, 0 for A.
  if (number == 0) number = static_cast<uint8_t>(interrupt(int21h, 0x1900).al() + 1);
  // INT 21h 47h: the current directory of drive DL (1 for A) into DS:SI, 64
  // bytes ending in NUL, without the drive and without leading or trailing
  // backslash; it goes behind the drive letter, ":" and "\".
  char directory[3 + 64];
  directory[0] = static_cast<char>('A' - 1 + number);
  directory[1] = ':';
  directory[2] = '\\';
  interrupt(int21h, 0x4700, nearOffset(directory + 3), 0, number);
  if (interruptFlags & carryFlag) return Text();
  return Text(directory);
}

Text DosSystem::commandTail() {
  const auto* tail = reinterpret_cast<const uint8_t*>(tailOffset);
  uint16_t count = tail[0];
  if (count > 126) count = 126;
  uint16_t first = 1;
  while (first <= count && tail[first] == ' ') ++first;
  return Text(reinterpret_cast<const char*>(tail + first),
              static_cast<uint16_t>(count + 1 - first));
}

bool DosSystem::environmentValue(const char* name, Text& value) {
  // The environment block: "NAME=value" strings, each ended by NUL, and one
  // more NUL after the last; at most 32 KiB.
  const uint16_t segment = pspWord(environmentOffset);
  if (segment == 0) return false;
  selectSegment(segment);
  FarByte* environment = farBytes(0);
  uint16_t at = 0;
  while (at < 0x8000 && environment[at] != 0) {
    const char* wanted = name;
    while (*wanted != '\0' && environment[at] == static_cast<uint8_t>(*wanted)) {
      ++at;
      ++wanted;
    }
    if (*wanted == '\0' && environment[at] == '=') {
      value.clear();
      while (++at < 0x8000 && environment[at] != 0) value.append(environment[at]);
      return true;
    }
    while (at < 0x8000 && environment[at++] != 0) {
    }
  }
  return false;
}

void DosSystem::runShellCommand(const Text& command) {
  Text program;
  if (!environmentValue("COMSPEC", program) || program.isEmpty() ||
      program.length() > longestPath) {
    return;
  }
  program.append('\0');  // DOS takes the name NUL-terminated

  // The tail: count 3 plus the command's length, "/C", a blank, the command
  // and CR.
  const uint16_t length = command.length() < longestCommand ? command.length() : longestCommand;
  char tail[1 + 3 + longestCommand + 1];
  tail[0] = static_cast<char>(3 + length);
  tail[1] = '/';
  tail[2] = 'C';
  tail[3] = ' ';
  __builtin_memcpy(tail + 4, command.data(), length);
  tail[4 + length] = '\r';

  const uint16_t segment = ownSegment();
  const ExecParameters parameters = {.environmentSegment = 0,
                                     .tailOffset = nearOffset(tail),
                                     .tailSegment = segment,
                                     .fcb1Offset = nearOffset(emptyFcb),
                                     .fcb1Segment = segment,
                                     .fcb2Offset = nearOffset(emptyFcb),
                                     .fcb2Segment = segment};
  // INT 21h 4B00h: load and execute DS:DX with the parameter block at ES:BX.
  // The return code and any failure are of no interest: without an
  // interpreter, nothing is shown. The interpreter runs with the break keys
  // as they were found.
  releaseBreakKeys();
  interrupt(int21h, 0x4b00, nearOffset(&parameters), 0, nearOffset(program.data()));
  captureBreakKeys();
}

uint16_t DosSystem::windowsInstallationCheck() {
  // INT 2Fh 1600h: Windows enhanced-mode installation check.
  return interrupt(int2Fh, 0x1600).ax();
}

void DosSystem::printError(const char* message) {
  uint16_t length = 0;
  while (message[length] != '\0') ++length;
  // INT 21h 40h: write CX bytes from DS:DX to handle BX, 2 = standard error.
  interrupt(int21h, 0x4000, 2, length, nearOffset(message));
}

void DosSystem::printError(const Text& message) {
  // INT 21h 40h: write CX bytes from DS:DX to handle BX, 2 = standard error.
  interrupt(int21h, 0x4000, 2, message.length(), nearOffset(message.data()));
}

void DosSystem::terminate(uint8_t code) {
  // INT 21h 4Ah: the memory block back to the size DOS gave at load time.
  // The block starts at the PSP, which is ES.
  interrupt(int21h, 0x4a00, static_cast<uint16_t>(pspWord(memoryTopOffset) - ownSegment()));
  releaseBreakKeys();
  // INT 21h 4Ch: terminate with a return code.
  interrupt(int21h, withHigh(0x4c, code));
  __builtin_unreachable();
}

void DosSystem::endProgram() {
  terminate(0);
}

}  // namespace zudu::dos
