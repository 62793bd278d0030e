#include "program/help_text.h"

#include "shell/decoy.h"

namespace zudu {
namespace {

// A console that only keeps what is printed: the help screen writes text
// and line ends, nothing else. The bytes are kept as they are; every row of
// the help is ASCII, the exit code too.
class LineRecorder final : public Console {
 public:
  explicit LineRecorder(std::string& lines) : lines_(lines) {}

  int16_t rowCount() override { return screenRows; }
  int16_t columnCount() override { return screenColumns; }
  void printText(const Text& text) override { lines_.append(text.data(), text.length()); }
  void printNewLine() override { lines_ += '\n'; }
  void locate(int16_t, int16_t) override {}
  int16_t cursorRow() override { return 0; }
  int16_t cursorColumn() override { return 0; }
  void clearToLineEnd() override {}
  void clearScreen() override {}
  void setCursorVisible(bool) override {}
  Key pollKey() override { return Key(); }
  void waitForInput() override {}
  void playTone(uint16_t, uint16_t) override {}
  int16_t mouseX() override { return 0; }
  int16_t mouseY() override { return 0; }
  uint16_t mouseButtons() override { return 0; }

 private:
  std::string& lines_;
};

// The help asks the system nothing.
class NoSystem final : public DosServices {
 public:
  Text currentDirectory(uint8_t) override { return Text(); }
  Text commandTail() override { return Text(); }
  void runShellCommand(const Text&) override {}
  uint16_t windowsInstallationCheck() override { return 0x1600; }
  void endProgram() override {}
};

}  // namespace

std::string helpScreenText(const Text& exitCode) {
  std::string lines;
  LineRecorder recorder(lines);
  NoSystem system;
  Decoy decoy(recorder, system, exitCode);
  showHelp(decoy);
  return lines;
}

}  // namespace zudu
