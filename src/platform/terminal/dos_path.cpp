/*
 * Splits an absolute POSIX path into a drive letter and the rest, and leaves the DOS spelling to
 * dosPathOnDrive.
 */
#include "platform/terminal/dos_path.h"

#include "program/dos_name.h"

namespace zudu {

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
    // The letter must be a whole name: "/mnt/d/games" gives 'd' and "/games", but "/mnt/data"
    // stays whole on C.
    if (isLetter && (path.size() == after || path[after] == '/')) {
      drive = letter;
      // Empty for "/mnt/d" itself.
      path = path.substr(after);
    }
  }
  return dosPathOnDrive(drive, path, '/');
}

}  // namespace zudu
