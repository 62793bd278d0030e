// The DOS services over POSIX: the working directory as a DOS path, the
// program's arguments as its command tail, the interpreter named by COMSPEC,
// and the end of the program.
#pragma once

#include "platform/terminal/terminal_console.h"
#include "shell/dos_services.h"

namespace zudu {

// True when the kernel is WSL's (its release names Microsoft).
bool runningUnderWsl();

class PosixDosServices final : public DosServices {
 public:
  PosixDosServices(TerminalConsole& console, int argumentCount, const char* const* arguments);

  Text currentDirectory(uint8_t drive) override;
  Text commandTail() override;
  // COMSPEC is run with "/C" and the command as its two arguments, its input
  // from /dev/null; what it prints on standard output is shown once it has
  // ended with status 0, and nothing when it cannot start, fails or takes
  // longer than 10 s. It and whatever it starts end with the decoy, however
  // the decoy ends (child_group.h).
  void runShellCommand(const Text& command) override;
  uint16_t windowsInstallationCheck() override;
  [[noreturn]] void endProgram() override;

 private:
  TerminalConsole& console_;
  Text commandTail_;
  bool onWsl_;
};

}  // namespace zudu
