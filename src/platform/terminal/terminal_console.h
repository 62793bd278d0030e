// The PC's text console over a POSIX terminal in raw mode. The decoy's
// cursor is the teletype's (pc/teletype.h), moved by the PC's rules, so
// cursorRow and cursorColumn never ask the terminal; the console only writes
// cells, scrolls and moves the terminal's cursor as the teletype tells it,
// by the shortest sequence it knows. Each operation is written in one
// write(2).
//
// Output and the cursor are in terminal_console.cpp, the input pump in
// terminal_input.cpp, the size and cursor queries in terminal_queries.cpp.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <string>

#include "pc/mouse_tracker.h"
#include "pc/teletype.h"
#include "platform/terminal/key_decoder.h"
#include "shell/console.h"

namespace zudu {

class TerminalConsole final : public Console, private TeletypeScreen {
 public:
  // inputFd and outputFd are the terminal, already in raw mode.
  TerminalConsole(int inputFd, int outputFd);

  // Learns the terminal's size and where its cursor stands. Keys typed
  // meanwhile are kept.
  void start();
  // Before the first wait for input: mouse reports only from a read of the
  // mouse to the next output, for a terminal that holds Esc back meanwhile.
  void reportMouseOnlyWhileWatched(bool only) { mouseOnlyWhileWatched_ = only; }

  // What SIGINT does, as a break does on DOS: the program's own ending.
  // Without one it ends the program as the signal would.
  using BreakHandler = void (*)(TerminalConsole& console);
  void setBreakHandler(BreakHandler handler) { breakHandler_ = handler; }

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
  int16_t mouseX() override;
  int16_t mouseY() override;
  uint16_t mouseButtons() override;

  // Ends with status 0 after the line end DOS's interpreter writes before
  // its prompt, so the shell's prompt lands where that one would.
  [[noreturn]] void endProgram();

  // For the DOS services: bytes a child printed, shown by the same rules as
  // printText.
  void printBytes(const char* bytes, size_t count);
  // Reads the terminal (keys are kept) until `otherFd` is readable or
  // `timeoutMs` has passed (-1: no limit). True when otherFd is readable.
  bool waitForDescriptor(int otherFd, int timeoutMs);

 private:
  // True when the terminal's cursor stands where the console's does.
  bool inStep() const;
  // The teletype's screen: a glyph in a cell, the scroll, the cursor.
  void putCell(int16_t row, int16_t column, uint8_t character) override;
  void scrollUp() override;
  void moveCursor(int16_t row, int16_t column) override;
  // The terminal's cursor is known to stand there, with no wrap pending.
  void terminalCursorAt(int row, int column);
  // Moves the terminal's cursor to the console's when they differ.
  void bringCursorIntoStep();
  // Moves the terminal's cursor there (on the screen) by the shortest
  // sequence from where it stands.
  void moveTerminalCursor(int row, int column);
  // Ends an output operation: it ends a watch of the mouse, then flushes.
  void endOutput();
  // Under GNU screen, mouse reports off again, so that Esc comes at once.
  void stopWatchingMouse();
  // The terminal's cursor where the console's is, then the one write.
  void flush();
  // The one write, as it stands.
  void writeOutput();

  void readTerminalSize();
  // CSI 6n, waiting up to about a second for the answer.
  bool askCursorPosition();
  void adoptSizeChange();
  // Switches mouse reports on before the first wait for input, so a run
  // that only shows the help never touches the mouse modes.
  void enableMouseOnce();
  // A read of the mouse: every move is reported from now on.
  void watchMouse();
  // On the Linux console, gpm's connection, when there is none yet.
  void connectConsoleMouse();

  // Waits in poll(2) for the terminal, the signal pipe and otherFd (-1 for
  // none), reads what came and decodes it; acts on signals. True when
  // otherFd became readable.
  bool pumpInput(int timeoutMs, int otherFd = -1);
  void decode(const uint8_t* bytes, size_t count, Milliseconds now);
  void handleEvent(const TerminalEvent& event);
  // An event of gpm's connection, readable now.
  void takeConsoleMouseEvent();
  void handleSignals();
  [[noreturn]] void loseTerminal();

  int inputFd_;
  int outputFd_;
  std::string output_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  // While a tone sounds, input is drained and keys past the buffer dropped.
  bool toneSounding_ = false;

  // The screen's size and the decoy's cursor, which may stand off the
  // screen (the blanker parks it at row 25, column 85).
  Teletype teletype_{screenRows, screenColumns};
  // Where the terminal's own cursor stands, when that is known. After a
  // glyph in the last column it stands there with the wrap to the next row
  // still to come (terminals differ on what then moves it), until a CR.
  int terminalRow_ = 0;
  int terminalColumn_ = 0;
  bool terminalCursorKnown_ = false;
  bool terminalWrapPending_ = false;
  BreakHandler breakHandler_ = nullptr;
  bool mouseEnabled_ = false;
  bool mouseOnlyWhileWatched_ = false;
  // Any-motion tracking is on.
  bool mouseTracked_ = false;
  bool resizePending_ = false;
  // A size change adopted and not yet told to the shell.
  bool sizeChangeUntold_ = false;
  // The PC speaker can be played (KDMKTONE) only on a real virtual console.
  bool onVirtualConsole_ = false;

  // The answers to the queries of askCursorPosition.
  bool askingCursor_ = false;
  bool cursorReportArrived_ = false;
  bool attributesArrived_ = false;
  int reportedRow_ = 0;
  int reportedColumn_ = 0;

  // gpm's connection on the Linux console, -1 for none.
  int consoleMouseFd_ = -1;

  // The mouse as the reports (or gpm) have told.
  MouseTracker mouse_{screenRows, screenColumns};
  bool mouseSeen_ = false;
};

}  // namespace zudu
