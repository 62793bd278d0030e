#include "platform/web/page_settings.h"

namespace zudu {

namespace {

constexpr uint16_t longestBaseName = 8;
constexpr uint16_t longestExtension = 3;

bool isLetter(uint8_t character) {
  return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
}

// Letters, digits and the punctuation DOS allows in a name.
bool isNameCharacter(uint8_t character) {
  if (isLetter(character) || (character >= '0' && character <= '9')) return true;
  for (const char* allowed = "!#$%&'()-@^_`{}~"; *allowed != '\0'; ++allowed) {
    if (character == static_cast<uint8_t>(*allowed)) return true;
  }
  return false;
}

// One 8.3 name: 1 to 8 characters, then an optional period and 1 to 3.
bool isShortName(const Text& path, uint16_t start, uint16_t end) {
  uint16_t base = 0;
  uint16_t extension = 0;
  bool period = false;
  for (uint16_t i = start; i < end; ++i) {
    const uint8_t character = path[i];
    // Only the first period divides the name: a second one fails isNameCharacter, so "A.B.C" is
    // refused.
    if (character == '.' && !period) {
      period = true;
    } else if (!isNameCharacter(character)) {
      return false;
    } else if (period) {
      ++extension;
    } else {
      ++base;
    }
  }
  // A period needs an extension after it, so "AB." is refused while "AB" passes.
  return base >= 1 && base <= longestBaseName && (period ? extension >= 1 : true) &&
         extension <= longestExtension;
}

}  // namespace

bool isDosDirectory(const Text& path) {
  if (path.length() < 3 || !isLetter(path[0]) || path[1] != ':' || path[2] != '\\') return false;
  // The check above guarantees a length of 3 or more, so this cannot go below zero. "C:\" alone
  // skips the loop and passes.
  if (path.length() - 3 > longestDirectory) return false;
  uint16_t start = 3;
  while (start < path.length()) {
    // In "C:\A\" the name ends at 4, the last index, and is refused; in "C:\A" it ends at 4, the
    // length, and passes.
    uint16_t end = start;
    while (end < path.length() && path[end] != '\\') ++end;
    // An empty name: two backslashes together, or one at the end.
    if (!isShortName(path, start, end) || end == path.length() - 1) return false;
    start = static_cast<uint16_t>(end + 1);
  }
  return true;
}

Text toDosCase(const Text& path) {
  Text upper;
  for (uint16_t i = 0; i < path.length(); ++i) {
    const uint8_t character = path[i];
    upper.append(character >= 'a' && character <= 'z' ? static_cast<uint8_t>(character - 'a' + 'A')
                                                      : character);
  }
  return upper;
}

}  // namespace zudu
