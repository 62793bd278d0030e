// What the simulated PC shows for the events the browser tests send the
// page, so that each screen of the page can be compared with it, cell for
// cell. Reads a script on standard input, one event a line:
//
//   dir C:\DOS            the directory the address gives (else C:\)
//   tail /?               the command tail the address gives
//   code ab1!             the exit code the address gives (else the build's)
//   key CODEPOINT NAME MODIFIERS   a keydown, as the page hands it on
//   keyup NAME            a keyup
//   pointer X Y BUTTONS   the pointer on the grid
//   screen                print the screen as it stands after the events so far
//
// Each "screen" prints 25 rows of UTF-8 glyphs, then a line "cursor ROW
// COLUMN shown|hidden running|ended". Keys go through the page's own
// keyboard (BrowserKeyboard) and the pointer through the mouse tracker, as
// on the page; the simulated PC does the rest.
#include <stdio.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/mouse_tracker.h"
#include "pc/pc_character_set.h"
#include "platform/web/browser_keys.h"
#include "simulated/simulated_pc.h"

namespace zudu {
namespace {

struct Settings {
  std::string directory = "C:\\";
  std::string tail;
  std::string exitCode = defaultExitCode;
};

void printScreen(SimulatedPc& pc, const DecoyRun& run) {
  std::string output;
  for (int16_t row = 0; row < pc.rowCount(); ++row) {
    for (int16_t column = 0; column < pc.columnCount(); ++column) {
      char bytes[4];
      const int length = encodeUtf8(codePointForPcCharacter(pc.cell(row, column).character), bytes);
      output.append(bytes, static_cast<size_t>(length));
    }
    output += '\n';
  }
  const auto [row, column] = pc.cursor();
  output += "cursor " + std::to_string(row) + " " + std::to_string(column) +
            (pc.cursorShown() ? " shown" : " hidden") + (run.ended ? " ended\n" : " running\n");
  std::cout << output;
}

// Runs a fresh PC through the events so far and prints what it shows.
void showAfter(const Settings& settings, const std::vector<std::string>& events) {
  SimulatedPc pc;
  pc.setCurrentDirectory(settings.directory);
  pc.setCommandTail(settings.tail);
  BrowserKeyboard keyboard;
  // The page's pointer stands where the tracker says: nowhere known yet.
  MouseTracker mouse(mouseGridHeight, mouseGridWidth);
  pc.setMousePosition(mouse.x(), mouse.y());
  uint16_t buttons = 0;
  for (const std::string& event : events) {
    std::istringstream fields(event);
    std::string kind;
    fields >> kind;
    Key key;
    if (kind == "key") {
      uint32_t codePoint = 0;
      std::string name;
      unsigned modifiers = 0;
      fields >> codePoint >> name >> modifiers;
      if (name == "-") name.clear();
      key = keyboard.keyDown(codePoint, Text(name.c_str()), static_cast<uint8_t>(modifiers));
    } else if (kind == "keyup") {
      std::string name;
      fields >> name;
      key = keyboard.keyUp(Text(name.c_str()));
    } else if (kind == "pointer") {
      int x = 0, y = 0;
      unsigned held = 0;
      fields >> x >> y >> held;
      mouse.report(y, x, static_cast<uint16_t>(held));
      pc.moveMouse(mouse.x(), mouse.y());
      if (held != buttons) pc.setButtons(static_cast<uint16_t>(held));
      buttons = static_cast<uint16_t>(held);
    }
    if (!key.isEmpty()) {
      pc.type(key);
      mouse.keyDelivered();
    }
  }
  const DecoyRun run = pc.runDecoy(Text(settings.exitCode.c_str()));
  printScreen(pc, run);
}

}  // namespace
}  // namespace zudu

int main() {
  zudu::Settings settings;
  std::vector<std::string> events;
  for (std::string line; std::getline(std::cin, line);) {
    const size_t blank = line.find(' ');
    const std::string kind = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (kind == "dir") {
      settings.directory = rest;
    } else if (kind == "tail") {
      settings.tail = rest;
    } else if (kind == "code") {
      settings.exitCode = rest;
    } else if (kind == "screen") {
      zudu::showAfter(settings, events);
    } else if (!kind.empty()) {
      events.push_back(line);
    }
  }
  return 0;
}
