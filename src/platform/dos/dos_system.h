// The DOS services of a real-mode program: INT 21h, the program segment
// prefix and its environment, and the multiplex interrupt.
#pragma once

#include <stdint.h>

#include "shell/dos_services.h"

namespace zudu::dos {

class DosSystem final : public DosServices {
 public:
  Text currentDirectory(uint8_t drive) override;
  Text commandTail() override;
  void runShellCommand(const Text& command) override;
  uint16_t windowsInstallationCheck() override;
  void endProgram() override;

  // The value of the environment variable `name` from the environment block
  // DOS gave the program; false when it is not there.
  bool environmentValue(const char* name, Text& value);
  // Writes `message` to the standard error handle.
  static void printError(const Text& message);
  static void printError(const char* message);
  // INT 21h 4Ch: ends with `code` as the errorlevel, after giving the memory
  // block its full size again and the break keys back. Does not return.
  [[noreturn]] void terminate(uint8_t code);
};

}  // namespace zudu::dos
