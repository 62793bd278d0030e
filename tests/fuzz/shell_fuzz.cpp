// Feeds the whole decoy, on the simulated PC, with random keys, extended
// keys, mouse moves and clicks arriving at random times, and checks after
// every console operation what a passer-by must never see: anything but
// printable characters typed behind the prompt, the cursor in the last column
// (past column 78 of 80) while a line is edited, the prompt changing, or the
// program ending without the exit code on its last prompt row. The owner's
// log is set and checked too: every record one whole line, the moments in
// their order, and the exit code never written. The screen's size is one of
// the text modes a PC or a terminal offers.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "program/log_record.h"
#include "shell/decoy.h"
#include "simulated/simulated_pc.h"

namespace zudu {
namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

// Reads the fuzzer's bytes as a script; past the end everything reads 0.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool atEnd() const { return position_ >= size_; }
  uint8_t next() { return atEnd() ? 0 : data_[position_++]; }
  uint16_t nextWord() { return static_cast<uint16_t>(next() | next() << 8); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// A console that forwards to the simulated PC and checks the screen after
// every operation.
class CheckingConsole final : public Console {
 public:
  explicit CheckingConsole(SimulatedPc& pc) : pc_(pc) {}
  void watch(const Decoy& decoy) { decoy_ = &decoy; }
  const std::string& lastClearedRow() const { return lastClearedRow_; }

  void printText(const Text& text) override {
    // The loop prints the prompt, then the editor owns the row until it
    // returns; it runs until the next prompt is printed or the screen is
    // changed by the dispatch.
    const bool isPrompt = decoy_ != nullptr && text == decoy_->promptText && !editing_;
    if (isPrompt) {
      if (prompt_.isEmpty()) prompt_ = decoy_->promptText;
      editing_ = true;
      promptRow_ = pc_.cursorRow();
      promptEnd_ = static_cast<int16_t>(pc_.cursorColumn() + text.length());
    }
    pc_.printText(text);
    if (!isPrompt && text.length() == 1 && text[0] == enterCode) editing_ = false;
    check();
  }
  void printNewLine() override {
    editing_ = false;
    pc_.printNewLine();
    check();
  }
  void locate(int16_t row, int16_t column) override {
    pc_.locate(row, column);
    check();
  }
  int16_t rowCount() override { return pc_.rowCount(); }
  int16_t columnCount() override { return pc_.columnCount(); }
  bool sizeChanged() override { return pc_.sizeChanged(); }
  int16_t cursorRow() override { return pc_.cursorRow(); }
  int16_t cursorColumn() override { return pc_.cursorColumn(); }
  void clearToLineEnd() override {
    if (pc_.cursorRow() >= 0 && pc_.cursorRow() < pc_.rowCount()) {
      lastClearedRow_ = pc_.rowText(pc_.cursorRow());
    }
    pc_.clearToLineEnd();
    check();
  }
  void clearScreen() override {
    editing_ = false;
    pc_.clearScreen();
    check();
  }
  void setCursorVisible(bool visible) override { pc_.setCursorVisible(visible); }
  Key pollKey() override { return pc_.pollKey(); }
  void waitForInput() override { pc_.waitForInput(); }
  void playTone(uint16_t durationMs, uint16_t frequencyHz) override {
    if (durationMs != 60 || frequencyHz != 875) fail("a tone other than the full-line tone");
    pc_.playTone(durationMs, frequencyHz);
  }
  int16_t mouseX() override { return pc_.mouseX(); }
  int16_t mouseY() override { return pc_.mouseY(); }
  uint16_t mouseButtons() override { return pc_.mouseButtons(); }

 private:
  void check() {
    if (decoy_ == nullptr || prompt_.isEmpty()) return;
    if (decoy_->promptText != prompt_) fail("the prompt text changed");
    if (!editing_) return;
    if (pc_.cursorRow() == promptRow_ && pc_.cursorColumn() > pc_.columnCount() - 2) {
      fail("the cursor reached the last column while a line was edited");
    }
    if (promptRow_ < 0 || promptRow_ >= pc_.rowCount()) return;
    for (int16_t column = promptEnd_; column < pc_.columnCount(); ++column) {
      const uint8_t c = pc_.cell(promptRow_, column).character;
      if (c < 32 || c > 126) fail("a non-printable character behind the prompt");
    }
  }

  SimulatedPc& pc_;
  const Decoy* decoy_ = nullptr;
  Text prompt_;
  bool editing_ = false;
  int16_t promptRow_ = 0;
  int16_t promptEnd_ = 0;
  std::string lastClearedRow_;
};

// A log that formats every record as the platforms write it and checks the
// order of the moments: start (or help) first, blank then wake, nothing
// after the end, the exit code never among the lines.
class CheckingLog final : public DecoyLog {
 public:
  explicit CheckingLog(const Text& exitCode) : exitCode_(exitCode) {}
  bool ended() const { return ended_; }
  bool started() const { return started_; }

  void record(LogEvent event, const Text& text) override {
    if (ended_) fail("a record after the end");
    if (!started_ && event != LogEvent::start && event != LogEvent::help) {
      fail("a record before the start");
    }
    if (started_ && (event == LogEvent::start || event == LogEvent::help)) fail("a second start");
    if (blank_ != (event == LogEvent::wake)) fail("blank and wake out of order");
    const Text record = logRecord(LogTime(), "pts/3", event, text, "\n");
    for (uint16_t i = 0; i + 1 < record.length(); ++i) {
      if (record[i] < 32 || record[i] > 126) fail("a record with a control character");
    }
    if (record.last() != '\n') fail("a record without its line end");
    switch (event) {
      case LogEvent::start:
      case LogEvent::help:
        started_ = true;
        ended_ = event == LogEvent::help;
        break;
      case LogEvent::typed:
        if (text == exitCode_) fail("the exit code written to the log");
        if (text.length() > 78 || (!text.isEmpty() && text.last() == ' ')) {
          fail("a typed line the editor cannot give");
        }
        break;
      case LogEvent::blank:
      case LogEvent::wake:
        blank_ = event == LogEvent::blank;
        break;
      case LogEvent::endCode:
        ended_ = true;
        break;
      default:
        fail("an ending only a platform sees");
    }
  }

 private:
  Text exitCode_;
  bool started_ = false;
  bool blank_ = false;
  bool ended_ = false;
};

// A key as a passer-by might produce it: mostly printable, sometimes a
// control key, an extended key or one of the three the editor acts on.
Key keyFrom(ByteReader& input) {
  const uint8_t kind = input.next();
  const uint8_t value = input.next();
  switch (kind % 8) {
    case 0:
      return Key::extended(value);
    case 1:
      return Key::ordinary(value == 0 ? 1 : value);
    case 2:
      return Key::ordinary(enterCode);
    case 3:
      return Key::ordinary(backspaceCode);
    case 4:
      return value % 16 == 0 ? Key::ordinary(escCode) : Key::ordinary('#');
    default:
      return Key::ordinary(static_cast<uint8_t>(32 + value % 95));
  }
}

void runOne(const uint8_t* data, size_t size) {
  ByteReader input(data, size);
  struct Geometry {
    int16_t rows, columns;
  };
  static const Geometry geometries[] = {{25, 80}, {25, 40}, {50, 80}, {20, 60}, {43, 132}};
  // Taken from the last byte, so that a seed's script reads the same on
  // every geometry but one byte.
  const Geometry geometry = geometries[size == 0 ? 0 : data[size - 1] % 5];
  SimulatedPc pc(geometry.rows, geometry.columns);

  static const char* const directories[] = {
      "C:\\", "C:\\DOS", "D:\\GAMES\\TEST", "",
      "C:\\A2345678\\B2345678\\C2345678\\D2345678\\E2345678\\F2345678\\G234567"};
  pc.setCurrentDirectory(directories[input.next() % 5]);
  static const uint16_t windowsAnswers[] = {0x1600, 0x0003, 0x1680, 0x00FF};
  pc.setWindowsCheckResult(windowsAnswers[input.next() % 4]);
  static const char* const tails[] = {"", "/?", " /h", "/? ", "x"};
  pc.setCommandTail(tails[input.next() % 5]);
  if (input.next() % 4 == 0) pc.removeInterpreter();
  if (input.next() % 4 == 0) pc.removeMouse();
  pc.setMousePosition(static_cast<int16_t>(input.nextWord() % mouseGridWidth),
                      static_cast<int16_t>(input.nextWord() % mouseGridHeight));
  // Earlier output above the cursor, as a real prompt leaves it, graphics
  // characters included; the rows below are blank.
  const int16_t startRow = static_cast<int16_t>(input.next() % geometry.rows);
  std::vector<std::string> earlier(startRow, std::string(geometry.columns, '\xb0'));
  pc.setScreen(earlier);
  pc.setCursor(startRow, 0);

  uint64_t time = 0;
  while (!input.atEnd()) {
    const uint8_t kind = input.next();
    switch (kind % 6) {
      case 0:
        pc.moveMouse(static_cast<int16_t>(input.nextWord() % mouseGridWidth),
                     static_cast<int16_t>(input.nextWord() % mouseGridHeight));
        break;
      case 1:
        pc.setButtons(input.next() % 8);
        break;
      case 2:
        time += input.next();
        pc.typeAtTime(time, keyFrom(input));
        break;
      default:
        pc.type(keyFrom(input));
        break;
    }
  }

  CheckingConsole console(pc);
  CheckingLog log(defaultExitCode);
  Decoy decoy(console, pc, defaultExitCode, log);
  console.watch(decoy);
  bool ended = false;
  try {
    startDecoy(decoy);
    pc.endProgram();
    ended = true;
  } catch (const InputExhausted&) {
  }
  if (ended != log.ended()) fail("the log's end and the program's differ");
  if (!ended) return;
  if (pc.exitStatus() != 0) fail("ended with a status other than 0");
  const Text tail = pc.commandTail();
  const bool help = tail == "/?" || tail == "/h";
  if (help) return;
  std::string expected(decoy.promptText.data(), decoy.promptText.length());
  expected += "####";
  // A prompt too wide for the screen wraps, and only its last row is erased.
  if (static_cast<int>(expected.size()) > geometry.columns - 2) return;
  if (console.lastClearedRow() != expected) {
    std::fprintf(stderr, "last prompt row: \"%s\"\n", console.lastClearedRow().c_str());
    fail("ended without the exit code on the prompt row");
  }
}

}  // namespace
}  // namespace zudu

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zudu::runOne(data, size);
  return 0;
}
