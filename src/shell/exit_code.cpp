#include "shell/decoy.h"

namespace zudu {

bool isValidExitCode(const Text& code) {
  if (code.length() != 4) return false;
  for (uint16_t i = 0; i < code.length(); ++i) {
    if (code[i] < 32 || code[i] > 126) return false;
  }
  // Typed lines lose their trailing blanks before the comparison, so a code
  // ending in a blank could never be typed.
  return code.last() != ' ';
}

}  // namespace zudu
