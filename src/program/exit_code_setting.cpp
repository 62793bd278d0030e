#include "program/exit_code_setting.h"

#include "shell/decoy.h"

namespace zudu {

bool chooseExitCode(const char* environmentValue, const char* buildDefault, Text& exitCode) {
  // A value too long for a text is cut to 255 characters: too long all the
  // same.
  exitCode = Text(environmentValue != nullptr ? environmentValue : buildDefault);
  return isValidExitCode(exitCode);
}

}  // namespace zudu
