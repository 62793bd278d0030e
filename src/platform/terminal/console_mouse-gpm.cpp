#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/terminal/console_mouse.h"
#include "platform/terminal/gpm_library.h"

namespace zudu {

namespace {

void* library = nullptr;
bool libraryAbsent = false;
gpm::OpenFunction openConnection = nullptr;
gpm::GetEventFunction getEvent = nullptr;
gpm::CloseFunction closeConnection = nullptr;
int connection = -1;
uint16_t held = 0;

// libgpm writes its complaints to standard error, which is the decoy's
// screen: they go nowhere while it is called.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(STDERR_FILENO)) {
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
      dup2(nowhere, STDERR_FILENO);
      close(nowhere);
    }
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

uint16_t pcButtons(unsigned char buttons) {
  return static_cast<uint16_t>(((buttons & gpm::leftButton) != 0 ? 1 : 0) |
                               ((buttons & gpm::rightButton) != 0 ? 2 : 0) |
                               ((buttons & gpm::middleButton) != 0 ? 4 : 0));
}

}  // namespace

int openConsoleMouse() {
  // gpm's control socket: without it gpm does not run, and libgpm would
  // only say so.
  struct stat control;
  if (libraryAbsent || stat("/dev/gpmctl", &control) != 0 || !S_ISSOCK(control.st_mode)) {
    return -1;
  }
  if (library == nullptr) {
    library = dlopen("libgpm.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) {
      openConnection = reinterpret_cast<gpm::OpenFunction>(dlsym(library, "Gpm_Open"));
      getEvent = reinterpret_cast<gpm::GetEventFunction>(dlsym(library, "Gpm_GetEvent"));
      closeConnection = reinterpret_cast<gpm::CloseFunction>(dlsym(library, "Gpm_Close"));
    }
    // Looked for once: a library that is not there will not be later.
    if (openConnection == nullptr || getEvent == nullptr || closeConnection == nullptr) {
      libraryAbsent = true;
      return -1;
    }
  }
  // Every move, drag, press and release comes here, and none goes to gpm's
  // own handling, which would draw its pointer and select text on the
  // decoy's screen.
  gpm::Connect wanted{};
  wanted.eventMask = gpm::bareTypes;
  wanted.defaultMask = 0;
  wanted.minMod = 0;
  wanted.maxMod = 0xFFFF;
  // libgpm puts handlers of its own on SIGWINCH and SIGTSTP: the
  // program's stay.
  struct sigaction resize, suspend;
  sigaction(SIGWINCH, nullptr, &resize);
  sigaction(SIGTSTP, nullptr, &suspend);
  {
    QuietStandardError quiet;
    // 0: the virtual console on standard input.
    connection = openConnection(&wanted, 0);
    // -2: libgpm took the terminal for an xterm and switched its reports on.
    if (connection == -2) closeConnection();
  }
  sigaction(SIGWINCH, &resize, nullptr);
  sigaction(SIGTSTP, &suspend, nullptr);
  if (connection < 0) {
    connection = -1;
    return -1;
  }
  fcntl(connection, F_SETFD, FD_CLOEXEC);
  held = 0;
  return connection;
}

ConsoleMouseRead readConsoleMouse(ConsoleMouseReport& report) {
  if (connection < 0) return ConsoleMouseRead::closed;
  gpm::Event event{};
  int got;
  {
    QuietStandardError quiet;
    got = getEvent(&event);
    if (got <= 0) closeConnection();
  }
  if (got <= 0) {
    connection = -1;
    return ConsoleMouseRead::closed;
  }
  // A release names the buttons that went up; the other events those held.
  switch (event.type & gpm::bareTypes) {
    case gpm::move:
      held = 0;
      break;
    case gpm::drag:
    case gpm::down:
      held = pcButtons(event.buttons);
      break;
    case gpm::up:
      held = static_cast<uint16_t>(held & ~pcButtons(event.buttons));
      break;
    default:
      return ConsoleMouseRead::nothing;
  }
  // libgpm counts cells from 1.
  report.row = event.y - 1;
  report.column = event.x - 1;
  report.buttons = held;
  return ConsoleMouseRead::report;
}

}  // namespace zudu
