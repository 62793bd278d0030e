// A pseudo-terminal that a test plays the terminal of, with a console on its
// slave side.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// openpty(3): <pty.h> on Linux, <util.h> on macOS and the BSDs but FreeBSD.
#if __has_include(<pty.h>)
#include <pty.h>
#elif __has_include(<libutil.h>)
#include <libutil.h>
#else
#include <util.h>
#endif

#include <memory>
#include <string>

#include "platform/terminal/terminal_console.h"

namespace zudu {

class ConsoleOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(ioctl(slave_, TIOCSWINSZ, &size), 0);
    termios raw = {};
    ASSERT_EQ(tcgetattr(slave_, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &raw), 0);
    console_ = std::make_unique<TerminalConsole>(slave_, slave_);
  }

  void TearDown() override {
    close(master_);
    close(slave_);
  }

  // What the terminal's user types (or the terminal answers).
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Everything the console has written so far: what arrives until the
  // pseudo-terminal has been quiet a while (it passes data on
  // asynchronously).
  std::string screenBytes() {
    std::string bytes;
    pollfd readable = {master_, POLLIN, 0};
    while (poll(&readable, 1, 50) == 1) {
      char chunk[4096];
      const ssize_t got = read(master_, chunk, sizeof chunk);
      if (got <= 0) break;
      bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
  }

  // A console started with the cursor at row 4, column 0, and the bytes of
  // the start and of switching the mouse on already read.
  TerminalConsole& startedConsole() {
    type("\x1b[5;1R\x1b[?62c");
    console_->start();
    console_->pollKey();
    screenBytes();
    return *console_;
  }

  // Waits as the shell does until a key comes.
  Key nextKey() {
    for (;;) {
      const Key key = console_->pollKey();
      if (!key.isEmpty()) return key;
      console_->waitForInput();
    }
  }

  // Waits as the blanker does until a button shows, and returns them.
  uint16_t waitForButtons() {
    for (;;) {
      const uint16_t buttons = console_->mouseButtons();
      if (buttons != 0) return buttons;
      console_->waitForInput();
      console_->pollKey();
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<TerminalConsole> console_;
};

}  // namespace zudu
