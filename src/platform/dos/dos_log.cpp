#include "platform/dos/dos_log.h"

#include "platform/dos/dos_system.h"
#include "platform/dos/real_mode.h"
#include "program/log_record.h"

namespace zudu::dos {
namespace {

// DOS's error codes for what goes wrong most, with COMMAND.COM's words for
// them (the others by number); a full disk is a write that took fewer bytes than it was given.
constexpr uint16_t fileNotFound = 2;
constexpr uint16_t diskFull = 0xff;
constexpr uint16_t isADevice = 0xfe;
struct ErrorWords {
  uint16_t code;
  const char* words;
};
constexpr ErrorWords errorWords[] = {
    {3, ": Path not found\r\n"},
    {5, ": Access denied\r\n"},
    {diskFull, ": Insufficient disk space\r\n"},
    {isADevice, ": Is a device\r\n"},
};

// The path, ": " and the reason for `error`, then the line end, on
// standard error: piece by piece, with no text built of them.
void sayWhy(const char* path, uint16_t error) {
  DosSystem::printError(path);
  for (const ErrorWords& known : errorWords) {
    if (known.code == error) {
      DosSystem::printError(known.words);
      return;
    }
  }
  DosSystem::printError(": DOS error ");
  DosSystem::printError(decimalText(error));
  DosSystem::printError("\r\n");
}

uint16_t nearOffset(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

bool DosLog::openForAppending(uint16_t& handle, uint16_t& error) {
  // INT 21h 3D01h: open DS:DX for writing; a missing file is made by 3Ch
  // with no attributes. Either gives the handle in AX, or the error with CF.
  Registers opened = interrupt(int21h, 0x3d01, 0, 0, nearOffset(path_));
  if ((interruptFlags & carryFlag) != 0 && opened.ax() == fileNotFound) {
    opened = interrupt(int21h, 0x3c00, 0, 0, nearOffset(path_));
  }
  if ((interruptFlags & carryFlag) != 0) {
    error = opened.ax();
    return false;
  }
  handle = opened.ax();
  // INT 21h 4202h: move the file pointer to the end, plus CX:DX = 0.
  interrupt(int21h, 0x4202, handle);
  return true;
}

bool DosLog::open(const Text& path) {
  constexpr uint16_t pathNotFound = 3;
  uint16_t handle = 0;
  // Until it is opened: a path too long for DOS names nothing there (and is
  // not shown).
  uint16_t error = pathNotFound;
  if (path.length() <= longestPath) {
    __builtin_memcpy(path_, path.data(), path.length());
    path_[path.length()] = '\0';
    pathLength_ = path.length();
  }
  if (pathLength_ != 0 && openForAppending(handle, error)) {
    // INT 21h 4400h: the handle's device information, bit 7 of DX set for a
    // device. Records on CON would show on the decoy's own screen.
    error = (interrupt(int21h, 0x4400, handle).dx() & 0x80) != 0 ? isADevice : 0;
    // INT 21h 3Eh: close handle BX.
    interrupt(int21h, 0x3e00, handle);
  }
  if (error != 0) {
    DosSystem::printError("ZUDU");
    DosSystem::printError(logRefusalWords);
    sayWhy(path_, error);
    pathLength_ = 0;
    return false;
  }
  return true;
}

void DosLog::record(LogEvent event, const Text& text) {
  if (pathLength_ == 0) return;
  // INT 21h 2Ah: the date, CX the year, DH the month, DL the day; 2Ch: the
  // time, CH the hour, CL the minute, DH the second.
  const Registers date = interrupt(int21h, 0x2a00);
  const Registers clock = interrupt(int21h, 0x2c00);
  const LogTime time = {date.cx(),
                        date.dh(),
                        date.dl(),
                        static_cast<uint16_t>(clock.cx() >> 8),
                        static_cast<uint16_t>(clock.cx() & 0xff),
                        clock.dh()};
  const Text line = logRecord(time, "con", event, text, "\r\n");

  uint16_t handle = 0;
  uint16_t error = 0;
  if (openForAppending(handle, error)) {
    // INT 21h 40h: write CX bytes from DS:DX to handle BX; AX the count
    // written, short of CX on a full disk.
    const Registers written =
        interrupt(int21h, 0x4000, handle, line.length(), nearOffset(line.data()));
    if ((interruptFlags & carryFlag) != 0) {
      error = written.ax();
    } else if (written.ax() != line.length()) {
      error = diskFull;
    }
    // Closing writes DOS's buffers out: it can fail as well.
    const Registers closed = interrupt(int21h, 0x3e00, handle);
    if (error == 0 && (interruptFlags & carryFlag) != 0) error = closed.ax();
  }
  if (error != 0) {
    ++failures_;
    lastError_ = error;
  }
}

bool DosLog::reportFailures() {
  if (failures_ == 0) return false;
  DosSystem::printError("ZUDU: ");
  DosSystem::printError(decimalText(failures_));
  DosSystem::printError(failures_ == 1 ? logFailureWord : logFailureWords);
  sayWhy(path_, lastError_);
  return true;
}

}  // namespace zudu::dos
