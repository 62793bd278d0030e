#include "platform/terminal/dos_path.h"

namespace zudu {

namespace {

constexpr size_t longestBaseName = 8;
constexpr size_t longestExtension = 3;
// The base name keeps six characters when "~1" is added.
constexpr size_t shortenedBaseName = 6;

// Characters DOS allows in a name besides letters and digits.
constexpr std::string_view allowedPunctuation = "!#$%&'()-@^_`{}~";

// Makes one part of a name (base or extension) DOS-safe; `changed` is set
// when something had to give.
std::string dosSafe(std::string_view part, bool& changed) {
  std::string safe;
  for (const char character : part) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte >= 'a' && byte <= 'z') {
      safe += static_cast<char>(byte - 'a' + 'A');
    } else if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
               allowedPunctuation.find(character) != std::string_view::npos) {
      safe += character;
    } else if (character == ' ' || character == '.') {
      changed = true;  // DOS names hold neither
    } else {
      // Forbidden characters, control characters and each byte of a
      // character outside ASCII.
      safe += '_';
      changed = true;
    }
  }
  return safe;
}

}  // namespace

std::string shortDosName(std::string_view longName) {
  bool changed = false;
  // Leading periods go ("..." and ".config" have nothing before them).
  size_t start = 0;
  while (start < longName.size() && longName[start] == '.') ++start;
  if (start > 0) changed = true;
  std::string_view rest = longName.substr(start);

  // The last period separates the extension; others are dropped.
  std::string_view basePart = rest;
  std::string_view extensionPart;
  const size_t lastPeriod = rest.rfind('.');
  if (lastPeriod != std::string_view::npos) {
    basePart = rest.substr(0, lastPeriod);
    extensionPart = rest.substr(lastPeriod + 1);
    if (extensionPart.empty()) changed = true;  // a trailing period is dropped
  }
  std::string base = dosSafe(basePart, changed);
  std::string extension = dosSafe(extensionPart, changed);
  if (extension.size() > longestExtension) {
    extension.resize(longestExtension);
    changed = true;
  }
  if (base.size() > longestBaseName) changed = true;
  if (base.empty()) {
    base.push_back('_');
    changed = true;
  }
  if (changed) {
    if (base.size() > shortenedBaseName) base.resize(shortenedBaseName);
    base += "~1";
  }
  if (!extension.empty()) {
    base += '.';
    base.append(extension);
  }
  return base;
}

Text dosPathForDirectory(std::string_view path, bool onWsl) {
  if (path.empty() || path[0] != '/') return Text();
  char drive = 'C';
  // Under WSL the Windows drives are mounted at /mnt/c, /mnt/d and so on.
  constexpr std::string_view windowsDrives = "/mnt/";
  if (onWsl && path.substr(0, windowsDrives.size()) == windowsDrives &&
      path.size() > windowsDrives.size()) {
    const char letter = path[windowsDrives.size()];
    const bool isLetter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
    const size_t after = windowsDrives.size() + 1;
    if (isLetter && (path.size() == after || path[after] == '/')) {
      drive = static_cast<char>(letter >= 'a' ? letter - 'a' + 'A' : letter);
      path = path.substr(after);
    }
  }

  std::string directory;
  size_t position = 0;
  while (position < path.size()) {
    const size_t slash = path.find('/', position);
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    const std::string_view component = path.substr(position, end - position);
    position = end + 1;
    if (component.empty() || component == ".") continue;
    const std::string name = shortDosName(component);
    const size_t grown = directory.size() + (directory.empty() ? 0 : 1) + name.size();
    // DOS cannot go deeper than its 63 characters: stop at the ancestor.
    if (grown > longestDosDirectory) break;
    if (!directory.empty()) directory += '\\';
    directory += name;
  }

  Text dosPath;
  dosPath.append(static_cast<uint8_t>(drive));
  dosPath.append(":\\");
  dosPath.append(Text(directory.data(), static_cast<uint16_t>(directory.size())));
  return dosPath;
}

}  // namespace zudu
