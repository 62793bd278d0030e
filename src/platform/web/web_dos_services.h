// DOS as a web page has it: the directory and the command tail from the
// page's address, no command interpreter, no Windows, and an end that hands
// the page back its screen.
#pragma once

#include "shell/dos_services.h"

namespace zudu::web {

class WebDosServices final : public DosServices {
 public:
  void setDirectory(const Text& directory) { directory_ = directory; }
  void setCommandTail(const Text& tail) { tail_ = tail; }
  bool ended() const { return ended_; }

  Text currentDirectory(uint8_t /*drive: a page has one*/) override { return directory_; }
  Text commandTail() override;
  // A page has no interpreter to run it: nothing shows.
  void runShellCommand(const Text& /*command*/) override {}
  // Nobody answers the multiplex interrupt.
  uint16_t windowsInstallationCheck() override { return 0x1600; }
  void endProgram() override { ended_ = true; }

 private:
  Text directory_ = "C:\\";
  Text tail_;
  bool ended_ = false;
};

}  // namespace zudu::web
