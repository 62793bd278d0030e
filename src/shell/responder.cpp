// The canned answers: whatever is typed, the machine seems broken.
#include "shell/decoy.h"

namespace zudu {
namespace {

// The answers by the start of the upper-cased line, first match wins. In a
// pattern '?' stands for any one character; a shorter line never matches.
// A null message is the directory listing.
struct Answer {
  const char* pattern;
  const char* message;
};
constexpr Answer answers[] = {
    // pattern  message
    {"DIR", nullptr},
    {"CD", "Invalid directory"},
    {"?:", "Invalid drive specification"},
    {"", "Bad command or file name"},
};

bool startsWith(const Text& line, const char* pattern) {
  uint16_t i = 0;
  for (; pattern[i] != '\0'; ++i) {
    if (i >= line.length()) return false;
    if (pattern[i] != '?' && line[i] != static_cast<uint8_t>(pattern[i])) return false;
  }
  return true;
}

// Only a to z change: DOS upper-cases commands, and nothing above 126 can
// be typed anyway.
Text upperCased(const Text& line) {
  Text upper;
  for (uint16_t i = 0; i < line.length(); ++i) {
    const uint8_t c = line[i];
    upper.append(c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c & ~0x20) : c);
  }
  return upper;
}

void printLine(Console& console, const Text& text) {
  console.printText(text);
  console.printNewLine();
}

// An empty directory, on the drive and in the directory of the prompt,
// whatever the line asked for.
void printEmptyDirectory(Decoy& decoy) {
  Text volumeLine(" Volume in drive ");
  if (!decoy.promptText.isEmpty()) volumeLine.append(decoy.promptText[0]);
  volumeLine.append(" has no label");
  printLine(decoy.console, volumeLine);
  printLine(decoy.console, " Volume Serial Number is 1A91-657D");
  Text directoryLine(" Directory of ");
  directoryLine.append(decoy.promptText);
  printLine(decoy.console, directoryLine);
  printLine(decoy.console, "File not found");
}

}  // namespace

void respondToCommand(Decoy& decoy, const Text& commandLine) {
  const Text upper = upperCased(commandLine);
  for (const Answer& answer : answers) {
    if (!startsWith(upper, answer.pattern)) continue;
    if (answer.message == nullptr) {
      printEmptyDirectory(decoy);
    } else {
      printLine(decoy.console, answer.message);
    }
    return;
  }
}

}  // namespace zudu
