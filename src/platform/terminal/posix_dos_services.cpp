#include "platform/terminal/posix_dos_services.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/terminal/child_group.h"
#include "platform/terminal/dos_path.h"
#include "platform/terminal/posix_io.h"
#include "platform/terminal/terminal_signals.h"
#include "program/program_options.h"

namespace zudu {

namespace {

// The multiplex answers: a running Windows enhanced mode (3.x) says 0003h;
// AX comes back unchanged, 1600h, when nobody answers.
constexpr uint16_t windowsRunning = 0x0003;
constexpr uint16_t noWindows = 0x1600;

// How long the interpreter may take before it is given up as hung, and the
// most of its output that is kept (VER prints one line).
constexpr int64_t interpreterTimeLimitMs = 10000;
constexpr size_t interpreterOutputLimit = 64 * 1024;

bool containsMicrosoft(std::string_view release) {
  constexpr std::string_view name = "microsoft";
  if (release.size() < name.size()) return false;
  for (size_t start = 0; start + name.size() <= release.size(); ++start) {
    size_t matched = 0;
    while (matched < name.size()) {
      char character = release[start + matched];
      if (character >= 'A' && character <= 'Z')
        character = static_cast<char>(character - 'A' + 'a');
      if (character != name[matched]) break;
      ++matched;
    }
    if (matched == name.size()) return true;
  }
  return false;
}

// Starts `program` with "/C" and the command, its standard output into a
// pipe whose read end is returned in outputFd; its input is /dev/null, so it
// can take no key from the decoy. -1 when it cannot be started.
pid_t startInterpreter(const char* program, const std::string& command, int& outputFd) {
  int output[2];
  if (!openPipe(output, false)) return -1;
  const pid_t child = fork();
  if (child < 0) {
    close(output[0]);
    close(output[1]);
    return -1;
  }
  if (child == 0) {
    resetSignalsForChild();
    // Its own process group, so a hung interpreter can be ended whole.
    setpgid(0, 0);
    // Only what it prints as its answer is shown: complaints on standard
    // error (cmd.exe under WSL warns that a Linux directory is a UNC path it
    // cannot use) are not part of a DOS screen.
    const int nothing = open("/dev/null", O_RDWR);
    if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(output[1], 1) < 0 || dup2(nothing, 2) < 0) {
      _exit(127);
    }
    const char* arguments[] = {program, "/C", command.c_str(), nullptr};
    // No shell in between: the interpreter gets the two arguments as they
    // are. A failed exec shows nothing.
    execvp(program, const_cast<char* const*>(arguments));
    _exit(127);
  }
  setpgid(child, child);  // as the child does: whichever runs first
  // From now on every way out ends it.
  noteChildGroup(child);
  close(output[1]);
  outputFd = output[0];
  return child;
}

}  // namespace

bool runningUnderWsl() {
  utsname names = {};
  return uname(&names) == 0 && containsMicrosoft(names.release);
}

PosixDosServices::PosixDosServices(TerminalConsole& console, int argumentCount,
                                   const char* const* arguments)
    : console_(console),
      commandTail_(commandTailFromArguments(argumentCount, arguments)),
      onWsl_(runningUnderWsl()) {}

Text PosixDosServices::currentDirectory(uint8_t drive) {
  std::string path(4096, '\0');
  if (getcwd(path.data(), path.size()) == nullptr) return Text();
  path.resize(std::string_view(path.c_str()).size());
  const Text current = dosPathForDirectory(path, onWsl_);
  // Drive 0 and the current drive's own number (A: is 1) give the working
  // directory; another drive is shown at its root.
  if (drive == 0 || current.isEmpty() || drive == current[0] - 'A' + 1) return current;
  Text root;
  root.append(static_cast<uint8_t>('A' + drive - 1));
  root.append(":\\");
  return root;
}

Text PosixDosServices::commandTail() {
  return commandTail_;
}

void PosixDosServices::runShellCommand(const Text& command) {
  const char* interpreter = getenv("COMSPEC");
  if (interpreter == nullptr || interpreter[0] == '\0') return;
  int outputFd = -1;
  const pid_t child =
      startInterpreter(interpreter, std::string(command.data(), command.length()), outputFd);
  if (child < 0) return;

  // Its output is kept until it has ended: an interpreter that fails, hangs
  // or is not what COMSPEC should name shows nothing, not its complaint.
  std::string output;
  const int64_t giveUpAt = monotonicMilliseconds() + interpreterTimeLimitMs;
  for (int64_t now = monotonicMilliseconds(); now < giveUpAt; now = monotonicMilliseconds()) {
    // Keys typed meanwhile are read and kept by the console.
    if (!console_.waitForDescriptor(outputFd, static_cast<int>(giveUpAt - now))) continue;
    char bytes[4096];
    const ssize_t got = read(outputFd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (output.size() < interpreterOutputLimit) output.append(bytes, static_cast<size_t>(got));
  }
  close(outputFd);
  kill(-child, SIGKILL);  // a hung one, or what it left running
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  noteChildGroupEnded();
  // Shown through the console, by the PC's rules, so that the console knows
  // where the cursor is left.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    console_.printBytes(output.data(), output.size());
}

uint16_t PosixDosServices::windowsInstallationCheck() {
  return onWsl_ ? windowsRunning : noWindows;
}

void PosixDosServices::endProgram() {
  console_.endProgram();
}

}  // namespace zudu
