#include "program/dos_name.h"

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

Text dosPathOnDrive(char drive, std::string_view directory, char separator) {
  std::string dosDirectory;
  size_t position = 0;
  while (position < directory.size()) {
    const size_t end = directory.find(separator, position);
    const size_t componentEnd = end == std::string_view::npos ? directory.size() : end;
    const std::string_view component = directory.substr(position, componentEnd - position);
    position = componentEnd + 1;
    if (component.empty() || component == ".") continue;
    const std::string name = shortDosName(component);
    const size_t grown = dosDirectory.size() + (dosDirectory.empty() ? 0 : 1) + name.size();
    // DOS cannot go deeper than its 63 characters: stop at the ancestor.
    if (grown > longestDosDirectory) break;
    if (!dosDirectory.empty()) dosDirectory += '\\';
    dosDirectory += name;
  }

  Text dosPath;
  dosPath.append(static_cast<uint8_t>(drive >= 'a' && drive <= 'z' ? drive - 'a' + 'A' : drive));
  dosPath.append(":\\");
  dosPath.append(Text(dosDirectory.data(), static_cast<uint16_t>(dosDirectory.size())));
  return dosPath;
}

}  // namespace zudu
