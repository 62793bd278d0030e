// The operating system as the shell sees it: the current directory, the
// program's own command tail, one command run through the command
// interpreter, the Windows probe and the end of the program.
#pragma once

#include <stdint.h>

#include "shell/text.h"

namespace zudu {

class DosServices {
 public:
  // The drive letter in upper case, ":\" and the directory without leading or
  // trailing backslash ("C:\" at a root, "C:\DOS" below it); drive 0 is the
  // current drive. The empty text when the query fails.
  virtual Text currentDirectory(uint8_t drive) = 0;
  // The command-line tail with leading blanks removed; case, tabs and
  // trailing blanks kept. "" when nothing follows the program name.
  virtual Text commandTail() = 0;
  // Runs the interpreter named by COMSPEC with "/C" and the command; what it
  // prints appears from the cursor on. Any failure shows nothing.
  virtual void runShellCommand(const Text& command) = 0;
  // The multiplex interrupt's Windows enhanced-mode installation check
  // (INT 2Fh, AX = 1600h): the AX that comes back, 1600h when nobody answers.
  virtual uint16_t windowsInstallationCheck() = 0;
  // Ends the program with exit status 0, the screen and cursor left as they
  // are. A real platform does not return from it.
  virtual void endProgram() = 0;

 protected:
  ~DosServices() = default;
};

}  // namespace zudu
