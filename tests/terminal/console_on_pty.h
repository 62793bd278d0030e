// A pseudo-terminal that a test plays the terminal of, with a console on its
// slave side.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/time.h>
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
#include <ostream>
#include <string>
#include <vector>

#include "platform/terminal/posix_io.h"
#include "platform/terminal/terminal_console.h"

namespace zudu {

// How long any wait of a test may take before it fails with what it saw.
constexpr int64_t waitLimitMs = 5000;

// Bytes as a test shows them: control bytes and bytes past ASCII in hex.
inline std::string printable(const std::string& bytes) {
  std::string shown;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code < 0x7F && code != '\\') {
      shown += byte;
    } else {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\x%02x", code);
      shown += escaped;
    }
  }
  return shown;
}

// A key as a test shows it: 'a', 27, or scan 72 for an extended key.
inline std::string printable(const Key& key) {
  if (key.isEmpty()) return "no key";
  if (key.code() == 0) return "scan " + std::to_string(key.scanCode());
  if (key.code() >= 0x20 && key.code() < 0x7F)
    return std::string("'") + static_cast<char>(key.code()) + "'";
  return std::to_string(key.code());
}

// For gtest's messages.
inline void PrintTo(const Key& key, std::ostream* out) {
  *out << printable(key);
}

inline std::string printable(const std::vector<Key>& keys) {
  if (keys.empty()) return "none";
  std::string shown;
  for (const Key& key : keys) shown += (shown.empty() ? "" : ", ") + printable(key);
  return shown;
}

// From `deadline` on, a SIGALRM that does nothing comes every 20 ms, so a
// wait of the console that would block for ever returns (poll(2) fails with
// EINTR) and the test sees that its time is up. Repeated, because one that
// comes just before the wait begins wakes nothing.
class WakeAt {
 public:
  explicit WakeAt(int64_t deadline) {
    struct sigaction action = {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous_);
    const int64_t in = deadline > monotonicMilliseconds() ? deadline - monotonicMilliseconds() : 1;
    itimerval timer = {};
    timer.it_interval.tv_usec = 20000;
    timer.it_value.tv_sec = static_cast<time_t>(in / 1000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(in % 1000 * 1000 + 1);
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  ~WakeAt() {
    const itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous_, nullptr);
  }
  WakeAt(const WakeAt&) = delete;
  WakeAt& operator=(const WakeAt&) = delete;

 private:
  struct sigaction previous_ = {};
};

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

  // Everything the console has written since the last call. The
  // pseudo-terminal passes data on asynchronously, and in order: a marker
  // written after the console's output has arrived once all of it has.
  std::string screenBytes() {
    // APC: a string that no terminal shows, and that the console never writes.
    const std::string marker = "\x1b_end of output\x1b\\";
    if (write(slave_, marker.data(), marker.size()) != static_cast<ssize_t>(marker.size())) {
      ADD_FAILURE() << "the end marker could not be written";
      return std::string();
    }
    std::string bytes;
    const int64_t deadline = monotonicMilliseconds() + waitLimitMs;
    for (int64_t now = monotonicMilliseconds(); now < deadline; now = monotonicMilliseconds()) {
      pollfd readable = {master_, POLLIN, 0};
      if (poll(&readable, 1, static_cast<int>(deadline - now)) != 1) continue;
      char chunk[4096];
      const ssize_t got = read(master_, chunk, sizeof chunk);
      if (got <= 0) break;
      bytes.append(chunk, static_cast<size_t>(got));
      const size_t end = bytes.find(marker);
      if (end != std::string::npos) {
        EXPECT_EQ(end + marker.size(), bytes.size())
            << "bytes after the marker: " << printable(bytes);
        return bytes.substr(0, end);
      }
    }
    ADD_FAILURE() << "the console's output never ended; what arrived: " << printable(bytes);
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

  // Waits as the shell does until a key comes; fails, with the keys that
  // came before, when none comes in time, and gives no key then.
  Key nextKey() {
    const int64_t deadline = monotonicMilliseconds() + waitLimitMs;
    const WakeAt wake(deadline);
    for (;;) {
      const Key key = console_->pollKey();
      if (!key.isEmpty()) {
        keysTaken_.push_back(key);
        return key;
      }
      if (monotonicMilliseconds() >= deadline) {
        ADD_FAILURE() << "no key came in " << waitLimitMs
                      << " ms; the keys before: " << printable(keysTaken_);
        return key;
      }
      console_->waitForInput();
    }
  }

  // Waits as the blanker does until a button shows, and returns them; fails,
  // with the keys that came meanwhile, when none shows in time, and gives 0.
  uint16_t waitForButtons() {
    const int64_t deadline = monotonicMilliseconds() + waitLimitMs;
    const WakeAt wake(deadline);
    std::vector<Key> keys;
    for (;;) {
      const uint16_t buttons = console_->mouseButtons();
      if (buttons != 0) return buttons;
      if (monotonicMilliseconds() >= deadline) {
        ADD_FAILURE() << "no button came in " << waitLimitMs
                      << " ms; the keys meanwhile: " << printable(keys);
        return 0;
      }
      console_->waitForInput();
      const Key key = console_->pollKey();
      if (!key.isEmpty()) keys.push_back(key);
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<TerminalConsole> console_;
  // The keys nextKey has given, for its failure.
  std::vector<Key> keysTaken_;
};

}  // namespace zudu
