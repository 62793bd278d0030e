// A PC in memory for the shell's tests: a text screen of any size (80 by 25
// unless a test says otherwise) written by the PC's teletype rules
// (pc/teletype.h), a scripted keyboard and mouse, a speaker log, a clock, and
// the DOS side (directory, command tail, interpreter, probe, exit). A test
// scripts what comes in and reads back what came out.
#pragma once

#include <stdint.h>

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pc/teletype.h"
#include "shell/console.h"
#include "shell/decoy.h"
#include "shell/dos_services.h"

namespace zudu {

// Thrown out of waitForInput when the script has nothing more to deliver:
// the decoy would wait for ever, which is how a test sees it still running.
struct InputExhausted : std::runtime_error {
  InputExhausted() : std::runtime_error("the program waits for input the script does not give") {}
};

// Thrown when the shell polls this often without ever waiting: a busy loop.
struct RunawayPolling : std::runtime_error {
  RunawayPolling() : std::runtime_error("the program polls without waiting") {}
};

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
};

struct ToneRecord {
  uint16_t durationMs;
  uint16_t frequencyHz;
  uint64_t startedAtMs;
  bool operator==(const ToneRecord&) const = default;
};

// How a run of the decoy ended.
struct DecoyRun {
  bool ended = false;  // endProgram was called; false: still waiting for input
  Text promptText;
  uint16_t underWindows = 0;
};

class SimulatedPc final : public Console, public DosServices, private TeletypeScreen {
 public:
  // One tick of the PC clock, rounded to whole milliseconds.
  static constexpr uint64_t tickMs = 55;

  SimulatedPc() : SimulatedPc(screenRows, screenColumns) {}
  SimulatedPc(int16_t rows, int16_t columns);

  // --- Set-up by the test ---
  // Rows from the top; missing rows and columns stay blank.
  void setScreen(const std::vector<std::string>& rows);
  void setCursor(int16_t row, int16_t column);
  void setCursorShape(uint8_t startLine, uint8_t endLine);

  // Keys already in the buffer when the program starts.
  void typeAhead(const std::string& characters);
  void typeAhead(Key key);
  // Keys that arrive one at a time, each when the program next waits.
  void type(const std::string& characters);
  void type(Key key);
  // A key that arrives once the clock reaches timeMs, or once the program
  // has polled the keyboard pollCount times.
  void typeAtTime(uint64_t timeMs, Key key);
  void typeAfterPolls(uint64_t pollCount, Key key);

  // How a resized screen treats the rows it holds.
  enum class Reflow {
    // Each row wider than the new width goes on onto rows of its own, the
    // cursor carried along with its text (tmux, most terminal windows).
    split,
    // Rows are cut at the new width, the cursor kept within it (xterm).
    cut,
  };
  // The screen changes size when the program next waits, as a terminal
  // window resized. The cursor's row stays where it was on the screen as far
  // as the new height allows; rows leave at the top to make room.
  void resizeScreen(int16_t rows, int16_t columns, Reflow reflow);

  void removeMouse();
  void setMousePosition(int16_t x, int16_t y);  // now, before the program runs
  // Mouse events that happen when the program next waits.
  void moveMouse(int16_t x, int16_t y);
  void setButtons(uint16_t buttons);

  // "C:\DOS" style; the empty text makes the query fail.
  void setCurrentDirectory(const std::string& path);
  void setCommandTail(const std::string& rawTail);  // as DOS hands it over
  void setWindowsCheckResult(uint16_t ax);
  void setInterpreterVersionText(const std::string& text);
  void removeInterpreter();  // COMSPEC unset

  // Runs the whole program as its entry point does: startDecoy, then
  // endProgram. Returns when it ends or waits for input the script lacks.
  DecoyRun runDecoy(const Text& exitCode = defaultExitCode, DecoyLog& log = silentLog);

  // --- Read back by the test ---
  // Every row, trailing blanks removed.
  std::vector<std::string> screen() const;
  std::string rowText(int16_t row) const;
  Cell cell(int16_t row, int16_t column) const;
  // The cursor as (row, column).
  std::pair<int, int> cursor() const { return {teletype_.row(), teletype_.column()}; }
  bool cursorShown() const { return cursorVisible_; }
  uint8_t cursorStartLine() const { return cursorStart_; }
  uint8_t cursorEndLine() const { return cursorEnd_; }
  const std::vector<ToneRecord>& tones() const { return tones_; }
  const std::vector<std::string>& commandsRun() const { return commandsRun_; }
  std::optional<int> exitStatus() const { return exitStatus_; }
  uint64_t clockMs() const { return clockMs_; }
  uint64_t pollCount() const { return polls_; }
  uint64_t waitCount() const { return waits_; }
  size_t keysWaiting() const { return keyboard_.size(); }

  // --- Console ---
  int16_t rowCount() override { return teletype_.rowCount(); }
  int16_t columnCount() override { return teletype_.columnCount(); }
  bool sizeChanged() override;
  void printText(const Text& text) override;
  void printNewLine() override;
  void locate(int16_t row, int16_t column) override;
  int16_t cursorRow() override { return teletype_.row(); }
  int16_t cursorColumn() override { return teletype_.column(); }
  void clearToLineEnd() override;
  void clearScreen() override;
  void setCursorVisible(bool visible) override;
  Key pollKey() override;
  void waitForInput() override;
  void playTone(uint16_t durationMs, uint16_t frequencyHz) override;
  int16_t mouseX() override { return mousePresent_ ? mouseX_ : 0; }
  int16_t mouseY() override { return mousePresent_ ? mouseY_ : 0; }
  uint16_t mouseButtons() override { return mousePresent_ ? buttons_ : 0; }

  // --- DOS ---
  Text currentDirectory(uint8_t drive) override;
  Text commandTail() override;
  void runShellCommand(const Text& command) override;
  uint16_t windowsInstallationCheck() override { return windowsCheckAx_; }
  void endProgram() override;

 private:
  enum class Trigger { onWait, atTime, afterPolls };
  enum class Kind { key, mouseMove, buttons, resize };
  struct Event {
    Trigger trigger;
    uint64_t when;  // time or poll count
    Kind kind;
    Key key;
    int16_t x = 0, y = 0;
    uint16_t buttons = 0;
    Reflow reflow = Reflow::split;
  };

  // The screen the teletype writes on.
  void putCell(int16_t row, int16_t column, uint8_t character) override;
  void scrollUp() override;
  void moveCursor(int16_t, int16_t) override {}
  void deliver(const Event& event);
  void deliverDue();
  void resize(int16_t rows, int16_t columns, Reflow reflow);

  Cell& at(int16_t row, int16_t column) {
    return cells_[static_cast<size_t>(row * teletype_.columnCount() + column)];
  }
  const Cell& at(int16_t row, int16_t column) const {
    return cells_[static_cast<size_t>(row * teletype_.columnCount() + column)];
  }

  std::vector<Cell> cells_;  // row after row, at the teletype's size
  // The screen's size and the cursor.
  Teletype teletype_;
  bool cursorVisible_ = true;
  bool sizeChanged_ = false;
  uint8_t cursorStart_ = 6, cursorEnd_ = 7;  // the CGA/VGA text underline cursor
  uint8_t recordedStart_ = 6, recordedEnd_ = 7;

  std::deque<Key> keyboard_;
  std::deque<Event> script_;
  uint64_t clockMs_ = 0;
  uint64_t polls_ = 0;
  uint64_t waits_ = 0;
  uint64_t pollsSinceWait_ = 0;

  bool mousePresent_ = true;
  int16_t mouseX_ = 512, mouseY_ = 384;  // a reset driver centres the pointer
  uint16_t buttons_ = 0;

  std::vector<ToneRecord> tones_;
  std::string directory_ = "C:\\";
  std::string rawTail_;
  uint16_t windowsCheckAx_ = 0x1600;
  bool interpreterPresent_ = true;
  std::string versionText_ = "\r\nMS-DOS Version 6.22\r\n";
  std::vector<std::string> commandsRun_;
  std::optional<int> exitStatus_;
};

// Key texts for scripts.
Key keyOf(char character);
inline const Key escKey = Key::ordinary(27);
inline const Key enterKey = Key::ordinary(13);
inline const Key backspaceKey = Key::ordinary(8);

}  // namespace zudu
