/*
 * Stands in for the machine the decoy runs on: a cell grid with a teletype cursor, a keyboard
 * buffer, a mouse and a clock moved by tones and timed waits. Tests first queue events in a
 * script; the shell's own calls to poll, wait and play tones then decide when each is delivered.
 * Events leave the script strictly from the front, so one that is not due holds back those behind
 * it. The teletype keeps the cursor and the screen's size, and the cells have to match that size.
 * When a wait finds neither key nor event, InputExhausted ends the run.
 */
#include "simulated/simulated_pc.h"

#include <algorithm>

#include "pc/pc_clock.h"

namespace zudu {
namespace {

// Polls in a row, without a wait, after which the shell is taken to spin.
constexpr uint64_t runawayPolls = 100000;

}  // namespace

Key keyOf(char character) {
  return Key::ordinary(static_cast<uint8_t>(character));
}

SimulatedPc::SimulatedPc(int16_t rows, int16_t columns)
    : cells_(static_cast<size_t>(rows * columns)), teletype_(rows, columns) {}

void SimulatedPc::setScreen(const std::vector<std::string>& rows) {
  for (int16_t r = 0; r < teletype_.rowCount(); ++r) {
    for (int16_t c = 0; c < teletype_.columnCount(); ++c) {
      const bool given =
          r < static_cast<int16_t>(rows.size()) && c < static_cast<int16_t>(rows[r].size());
      at(r, c) = Cell{given ? static_cast<uint8_t>(rows[r][c]) : static_cast<uint8_t>(' '), 0x07};
    }
  }
}

void SimulatedPc::setCursor(int16_t row, int16_t column) {
  teletype_.locate(row, column);
}

// Sets the recorded shape too, since setCursorVisible(true) brings that one back.
void SimulatedPc::setCursorShape(uint8_t startLine, uint8_t endLine) {
  cursorStart_ = recordedStart_ = startLine;
  cursorEnd_ = recordedEnd_ = endLine;
}

void SimulatedPc::typeAhead(const std::string& characters) {
  for (char c : characters) typeAhead(keyOf(c));
}
void SimulatedPc::typeAhead(Key key) {
  keyboard_.push_back(key);
}

void SimulatedPc::type(const std::string& characters) {
  for (char c : characters) type(keyOf(c));
}
// Queued until a wait, at most one such event for each call of waitForInput, whereas typeAhead
// puts the key in the buffer at once.
void SimulatedPc::type(Key key) {
  script_.push_back(Event{Trigger::onWait, 0, Kind::key, key});
}

void SimulatedPc::typeAtTime(uint64_t timeMs, Key key) {
  script_.push_back(Event{Trigger::atTime, timeMs, Kind::key, key});
}
void SimulatedPc::typeAfterPolls(uint64_t pollCount, Key key) {
  script_.push_back(Event{Trigger::afterPolls, pollCount, Kind::key, key});
}

void SimulatedPc::resizeScreen(int16_t rows, int16_t columns, Reflow reflow) {
  Event event{Trigger::onWait, 0, Kind::resize, Key()};
  event.y = rows;
  event.x = columns;
  event.reflow = reflow;
  script_.push_back(event);
}

bool SimulatedPc::sizeChanged() {
  // Reading the flag clears it, so a change is reported once, and two resizes before a read count
  // as one.
  const bool changed = sizeChanged_;
  sizeChanged_ = false;
  return changed;
}

void SimulatedPc::resize(int16_t rows, int16_t columns, Reflow reflow) {
  const bool cursorShown = teletype_.cursorOnScreen();
  const int16_t cursorRow = teletype_.row();
  const int16_t cursorColumn = teletype_.column();
  // The rows as lines of text, each split or cut at the new width.
  const size_t width = static_cast<size_t>(columns);
  std::vector<std::string> lines;
  size_t cursorLine = 0;
  for (int16_t r = 0; r < teletype_.rowCount(); ++r) {
    std::string row = rowText(r);
    const bool cursorHere = cursorShown && r == cursorRow;
    if (cursorHere) {
      cursorLine = lines.size();
      // rowText cuts trailing blanks, so the row is padded up to the cursor; otherwise splitting
      // might make no line for the cursor to stand on.
      if (row.size() <= static_cast<size_t>(cursorColumn)) {
        row.resize(static_cast<size_t>(cursorColumn) + 1, ' ');
      }
    }
    // Runs at least once: a blank row still has to give a line, which also keeps cursorLine from
    // falling below cursorRow.
    do {
      lines.push_back(row.substr(0, width));
      row = reflow == Reflow::split && row.size() > width ? row.substr(width) : "";
    } while (!row.empty());
  }
  int16_t newRow = cursorRow;
  int16_t newColumn = cursorColumn;
  size_t top = 0;
  if (cursorShown) {
    if (reflow == Reflow::split) {
      cursorLine += static_cast<size_t>(cursorColumn / columns);
      newColumn = static_cast<int16_t>(cursorColumn % columns);
    } else if (newColumn >= columns) {
      newColumn = static_cast<int16_t>(columns - 1);
    }
    newRow = std::min<int16_t>(cursorRow, static_cast<int16_t>(rows - 1));
    if (static_cast<size_t>(newRow) > cursorLine) newRow = static_cast<int16_t>(cursorLine);
    top = cursorLine - static_cast<size_t>(newRow);
  }
  cells_.assign(static_cast<size_t>(rows * columns), Cell{});
  // The new size has to be in place before setScreen, which loops over the teletype's rows and
  // columns and writes into cells_.
  teletype_.resize(rows, columns);
  std::vector<std::string> shown;
  for (size_t line = top; line < lines.size() && shown.size() < static_cast<size_t>(rows); ++line) {
    shown.push_back(lines[line]);
  }
  setScreen(shown);
  teletype_.locate(newRow, newColumn);
  sizeChanged_ = true;
}

void SimulatedPc::removeMouse() {
  mousePresent_ = false;
}
void SimulatedPc::setMousePosition(int16_t x, int16_t y) {
  mouseX_ = x;
  mouseY_ = y;
}
void SimulatedPc::moveMouse(int16_t x, int16_t y) {
  Event event{Trigger::onWait, 0, Kind::mouseMove, Key()};
  event.x = x;
  event.y = y;
  script_.push_back(event);
}
void SimulatedPc::setButtons(uint16_t buttons) {
  Event event{Trigger::onWait, 0, Kind::buttons, Key()};
  event.buttons = buttons;
  script_.push_back(event);
}

void SimulatedPc::setCurrentDirectory(const std::string& path) {
  directory_ = path;
}
void SimulatedPc::setCommandTail(const std::string& rawTail) {
  rawTail_ = rawTail;
}
void SimulatedPc::setWindowsCheckResult(uint16_t ax) {
  windowsCheckAx_ = ax;
}
void SimulatedPc::setInterpreterVersionText(const std::string& text) {
  versionText_ = text;
}
void SimulatedPc::removeInterpreter() {
  interpreterPresent_ = false;
}

DecoyRun SimulatedPc::runDecoy(const Text& exitCode, DecoyLog& log) {
  Decoy decoy(*this, *this, exitCode, log);
  DecoyRun run;
  // Running out of script is the normal end for a run that is still at the prompt. The prompt text
  // and the Windows flag are read after either ending.
  try {
    startDecoy(decoy);
    endProgram();
    run.ended = true;
  } catch (const InputExhausted&) {
    run.ended = false;
  }
  run.promptText = decoy.promptText;
  run.underWindows = decoy.underWindows;
  return run;
}

std::vector<std::string> SimulatedPc::screen() const {
  std::vector<std::string> rows;
  for (int16_t r = 0; r < teletype_.rowCount(); ++r) rows.push_back(rowText(r));
  return rows;
}

std::string SimulatedPc::rowText(int16_t row) const {
  std::string text;
  for (int16_t c = 0; c < teletype_.columnCount(); ++c) {
    text.push_back(static_cast<char>(at(row, c).character));
  }
  // For a blank row find_last_not_of gives npos, and npos + 1 is 0, so the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

Cell SimulatedPc::cell(int16_t row, int16_t column) const {
  return at(row, column);
}

void SimulatedPc::putCell(int16_t row, int16_t column, uint8_t character) {
  at(row, column) = Cell{character, 0x07};
}

void SimulatedPc::scrollUp() {
  // From the top down, so each row is copied before it is overwritten.
  for (int16_t r = 1; r < teletype_.rowCount(); ++r) {
    for (int16_t c = 0; c < teletype_.columnCount(); ++c) at(r - 1, c) = at(r, c);
  }
  for (int16_t c = 0; c < teletype_.columnCount(); ++c) at(teletype_.rowCount() - 1, c) = Cell{};
}

void SimulatedPc::printText(const Text& text) {
  teletype_.print(text.data(), text.length(), *this);
}

void SimulatedPc::printNewLine() {
  printText("\r\n");
}

void SimulatedPc::locate(int16_t row, int16_t column) {
  teletype_.locate(row, column);
}

void SimulatedPc::clearToLineEnd() {
  if (!teletype_.cursorOnScreen()) return;
  for (int16_t c = teletype_.column(); c < teletype_.columnCount(); ++c) {
    at(teletype_.row(), c) = Cell{};
  }
}

void SimulatedPc::clearScreen() {
  for (Cell& cell : cells_) cell = Cell{};
  teletype_.locate(0, 0);
}

void SimulatedPc::setCursorVisible(bool visible) {
  cursorVisible_ = visible;
  // INT 10h 01h: start line 15, end line 0 hides it; the recorded shape
  // brings it back.
  cursorStart_ = visible ? recordedStart_ : 15;
  cursorEnd_ = visible ? recordedEnd_ : 0;
}

void SimulatedPc::deliver(const Event& event) {
  switch (event.kind) {
    case Kind::key:
      keyboard_.push_back(event.key);
      break;
    case Kind::mouseMove:
      mouseX_ = event.x;
      mouseY_ = event.y;
      break;
    case Kind::buttons:
      buttons_ = event.buttons;
      break;
    case Kind::resize:
      resize(event.y, event.x, event.reflow);
      break;
  }
}

// Delivers, in script order, the leading events whose time or poll count
// has come.
void SimulatedPc::deliverDue() {
  while (!script_.empty()) {
    const Event& next = script_.front();
    const bool due = (next.trigger == Trigger::atTime && next.when <= clockMs_) ||
                     (next.trigger == Trigger::afterPolls && next.when <= polls_);
    // An event that needs a wait is not due here, whatever the clock says, and stops the timed
    // ones behind it as well.
    if (!due) return;
    deliver(next);
    script_.pop_front();
  }
}

Key SimulatedPc::pollKey() {
  if (++pollsSinceWait_ > runawayPolls) throw RunawayPolling();
  // Due events come before the count goes up: a key set for 10 polls is delivered once 10 are
  // counted, so the 11th poll is the first that can return it.
  deliverDue();
  ++polls_;
  if (keyboard_.empty()) return Key();
  const Key key = keyboard_.front();
  keyboard_.pop_front();
  return key;
}

void SimulatedPc::waitForInput() {
  ++waits_;
  pollsSinceWait_ = 0;
  deliverDue();
  // A key already buffered ends the wait, and events scripted for a wait are left for a later
  // call.
  if (!keyboard_.empty()) return;
  if (script_.empty()) throw InputExhausted();
  const Event next = script_.front();
  switch (next.trigger) {
    case Trigger::onWait:
      deliver(next);
      script_.pop_front();
      break;
    case Trigger::atTime:
      // Idle until then.
      if (next.when > clockMs_) clockMs_ = next.when;
      deliverDue();
      break;
    case Trigger::afterPolls:
      // Comes with the polls still to be made.
      break;
  }
}

void SimulatedPc::playTone(uint16_t durationMs, uint16_t frequencyHz) {
  tones_.push_back(ToneRecord{durationMs, frequencyHz, clockMs_});
  if (durationMs == 0) return;
  clockMs_ += toneTicks(durationMs) * tickMs;
  // Keys typed during the tone wait in the buffer.
  deliverDue();
}

Text SimulatedPc::currentDirectory(uint8_t /*drive*/) {
  return Text(directory_.c_str());
}

Text SimulatedPc::commandTail() {
  // Only spaces are skipped, so a tab in front stays part of the tail; a tail of nothing but
  // spaces comes back empty.
  const size_t first = rawTail_.find_first_not_of(' ');
  return first == std::string::npos ? Text() : Text(rawTail_.substr(first).c_str());
}

void SimulatedPc::runShellCommand(const Text& command) {
  // Recorded before the check, so a test sees the command even when no interpreter is there to
  // print.
  commandsRun_.emplace_back(command.data(), command.length());
  if (!interpreterPresent_) return;
  if (commandsRun_.back() == "VER") printText(Text(versionText_.c_str()));
}

void SimulatedPc::endProgram() {
  exitStatus_ = 0;
}

}  // namespace zudu
