#include "program/help_text.h"

#include "shell/decoy.h"

namespace zudu {

// The bytes are kept as they are: every row of the help is ASCII, the exit
// code too.
std::string helpScreenText(const Text& exitCode) {
  std::string lines;
  for (uint16_t index = 0; index < helpRowCount(); ++index) {
    const Text row = helpRowText(index, exitCode);
    lines.append(row.data(), row.length());
    lines += '\n';
  }
  return lines;
}

}  // namespace zudu
