// The console over a real pseudo-terminal, the test playing the terminal:
// what bytes each operation writes, where the console's own cursor goes, and
// how keys, mouse reports and query answers come back.
#include "platform/terminal/terminal_console.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "console_on_pty.h"
#include "platform/terminal/posix_io.h"
#include "platform/terminal/screen_mouse_policy.h"
#include "platform/terminal/terminal_modes.h"

namespace zudu {
namespace {

TEST_F(ConsoleOnPty, StartsWhereTheTerminalSaysAndKeepsKeysTypedAhead) {
  type("ab\x1b[12;7R\x1b[?62c");
  console_->start();
  // SGR 0 for the PC's attribute 07h, then CSI 6n and CSI c.
  EXPECT_EQ(screenBytes(), "\x1b[m\x1b[6n\x1b[c");
  EXPECT_EQ(console_->cursorRow(), 11);
  EXPECT_EQ(console_->cursorColumn(), 6);
  EXPECT_EQ(nextKey(), Key::ordinary('a'));
  EXPECT_EQ(nextKey(), Key::ordinary('b'));
}

TEST_F(ConsoleOnPty, ATerminalThatNeverAnswersLeavesTheCursorOnTheBottomRow) {
  // Device attributes come back, the cursor position does not.
  type("\x1b[?62c");
  console_->start();
  screenBytes();
  EXPECT_EQ(console_->cursorRow(), 24);
  EXPECT_EQ(console_->cursorColumn(), 0);
  console_->printText("x");
  EXPECT_EQ(screenBytes(), "\x1b[25;1Hx") << "the first output puts the cursor there";
}

TEST_F(ConsoleOnPty, WritesOneByteForAPrintableCharacter) {
  TerminalConsole& console = startedConsole();
  console.printText("a");
  EXPECT_EQ(screenBytes(), "a");
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(ConsoleOnPty, FollowsThePcRulesForTheCursor) {
  TerminalConsole& console = startedConsole();
  const struct {
    const char* name;
    int row, column;  // located first
    const char* text;
    const char* bytes;
    int rowAfter, columnAfter;
  } cases[] = {
      {"a character in the last column goes on at once", 4, 79, "z", "\x1b[5;80Hz\r\n", 5, 0},
      {"the last cell of the screen scrolls", 24, 79, "z", "\x1b[25;80Hz\r\n", 24, 0},
      {"LF on the bottom row scrolls", 24, 3, "\n", "\x1b[25;4H\n", 24, 3},
      {"LF keeps the column", 10, 3, "\n", "\x1b[11;4H\n", 11, 3},
      {"BS erases nothing", 10, 10, "\b \b", "\x1b[11;11H\b \b", 10, 9},
      {"BS stops at column 0 (CR takes the cursor there)", 10, 0, "\b", "\r", 10, 0},
      {"CR goes to column 0", 10, 5, "ab\r", "\x1b[11;6Hab\r", 10, 0},
      {"off the screen nothing shows", 25, 85, "abc\r\n", "", 25, 85},
      {"below the last row the cursor stays put", 25, 79, "ab", "", 25, 79},
      {"above the screen the cursor stays put", -1, 79, "ab\n", "", -1, 79},
      {"PC characters as their glyphs", 3, 0, "\xb0\x01", "\x1b[4;1H\xe2\x96\x91\xe2\x98\xba", 3,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    console.locate(static_cast<int16_t>(c.row), static_cast<int16_t>(c.column));
    console.printText(c.text);
    EXPECT_EQ(screenBytes(), c.bytes);
    EXPECT_EQ(console.cursorRow(), c.rowAfter);
    EXPECT_EQ(console.cursorColumn(), c.columnAfter);
  }
}

TEST_F(ConsoleOnPty, ClearsTheLineAndTheScreen) {
  TerminalConsole& console = startedConsole();
  console.locate(7, 10);
  screenBytes();
  console.clearToLineEnd();
  EXPECT_EQ(screenBytes(), "\x1b[K");
  EXPECT_EQ(console.cursorColumn(), 10);

  console.locate(25, 85);
  console.clearToLineEnd();
  EXPECT_EQ(screenBytes(), "") << "off the screen nothing is cleared";

  console.clearScreen();
  EXPECT_EQ(screenBytes(), "\x1b[H\x1b[2J");
  EXPECT_EQ(console.cursorRow(), 0);
  EXPECT_EQ(console.cursorColumn(), 0);

  console.setCursorVisible(false);
  EXPECT_EQ(screenBytes(), "\x1b[?25l");
  console.setCursorVisible(true);
  EXPECT_EQ(screenBytes(), "\x1b[?25h");
}

TEST_F(ConsoleOnPty, MovesTheTerminalCursorOnlyWhenItMustFollow) {
  TerminalConsole& console = startedConsole();
  console.locate(4, 0);
  EXPECT_EQ(screenBytes(), "") << "already there";
  console.locate(25, 85);
  EXPECT_EQ(screenBytes(), "") << "parked off the screen";
  console.locate(1, 0);
  EXPECT_EQ(screenBytes(), "\x1b[2;1H");
}

TEST_F(ConsoleOnPty, SwitchesTheMouseOnAtTheFirstWaitForInput) {
  type("\x1b[5;1R\x1b[?62c");
  console_->start();
  screenBytes();
  console_->printText("x");
  EXPECT_EQ(screenBytes(), "x");
  console_->pollKey();
  EXPECT_EQ(screenBytes(), "\x1b[?1003h\x1b[?1006h");
  console_->pollKey();
  EXPECT_EQ(screenBytes(), "") << "only once";
}

TEST_F(ConsoleOnPty, MapsTheMouseOntoThePcGrid) {
  TerminalConsole& console = startedConsole();
  EXPECT_EQ(console.mouseX(), 0) << "no report yet: at rest, like no mouse driver";
  EXPECT_EQ(console.mouseY(), 0);
  EXPECT_EQ(console.mouseButtons(), 0);

  // Column 41, row 13 counted from 1: column 40, row 12 from 0. Once a key
  // has come the position is the pointer's true place on the grid.
  type("\x1b[<35;41;13M ");
  EXPECT_EQ(nextKey(), Key::ordinary(' '));
  EXPECT_EQ(console.mouseX(), 40 * 1024 / 80);
  EXPECT_EQ(console.mouseY(), 12 * 768 / 25);

  // The far corner, and a space to know when the report has been read.
  type("\x1b[<35;80;25M ");
  EXPECT_EQ(nextKey(), Key::ordinary(' '));
  EXPECT_EQ(console.mouseX(), 79 * 1024 / 80);
  EXPECT_EQ(console.mouseY(), 24 * 768 / 25);
}

TEST_F(ConsoleOnPty, TheFirstReportTellsWhereThePointerIsNotHowFarItMoved) {
  TerminalConsole& console = startedConsole();
  // Nothing seen before: the pointer at 40,12 stands at the position the
  // console gave so far; a press four columns on has moved 51 units.
  type("\x1b[<35;41;13M\x1b[<0;45;13M");
  EXPECT_EQ(waitForButtons(), leftButton);
  EXPECT_EQ(console.mouseX(), 51);
  EXPECT_EQ(console.mouseY(), 0);
}

TEST_F(ConsoleOnPty, AClickBetweenTwoLooksStillCounts) {
  TerminalConsole& console = startedConsole();
  // Press and release in one read: the button is up again before the
  // blanker looks, yet the click must wake it.
  type("\x1b[<0;10;10M\x1b[<0;10;10m");
  EXPECT_EQ(waitForButtons(), leftButton);
  EXPECT_EQ(console.mouseButtons(), 0) << "counted once";
}

TEST_F(ConsoleOnPty, AClickBeforeAKeyNeverCounts) {
  TerminalConsole& console = startedConsole();
  // A click to focus the window, then typing and Esc: the press came before
  // the key that began the watch.
  type("\x1b[<0;10;10M\x1b[<0;10;10mdir\x1b");
  for (const char expected : {'d', 'i', 'r', '\x1b'}) {
    EXPECT_EQ(nextKey(), Key::ordinary(static_cast<uint8_t>(expected)));
  }
  EXPECT_EQ(console.mouseButtons(), 0);
  // A button held through the key still counts, at every look.
  type("\x1b[<2;10;10Mx");
  EXPECT_EQ(nextKey(), Key::ordinary('x'));
  EXPECT_EQ(console.mouseButtons(), rightButton);
  EXPECT_EQ(console.mouseButtons(), rightButton);
}

TEST(MouseReportsHoldEsc, UnderGnuScreenOnly) {
  const struct {
    const char* sty;
    const char* term;
    const char* tmux;
    bool holds;
  } cases[] = {
      {"1234.pts-0.host", "screen", nullptr, true},
      {"1234.pts-0.host", "screen.xterm-256color", "/tmp/tmux-0/default,1,0", true},
      {nullptr, "screen", nullptr, true},  // screen over ssh: no STY
      {nullptr, "screen.xterm-256color", "", true},
      {nullptr, "screen", "/tmp/tmux-0/default,1,0", false},
      {nullptr, "tmux-256color", "/tmp/tmux-0/default,1,0", false},
      {nullptr, "xterm-256color", nullptr, false},
      {"", "xterm", nullptr, false},
      {nullptr, nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term ? c.term : "no TERM");
    EXPECT_EQ(holdsEscWhileReportingTheMouse(c.sty, c.term, c.tmux), c.holds);
  }
}

TEST_F(ConsoleOnPty, UnderScreenTheMouseIsReportedOnlyWhileWatched) {
  console_->reportMouseOnlyWhileWatched(true);
  type("\x1b[5;1R\x1b[?62c");
  console_->start();
  screenBytes();
  console_->pollKey();
  EXPECT_EQ(screenBytes(), "\x1b[?1006h") << "SGR reports, but no tracking at the prompt";
  // A report that came anyway, and a key: the pointer is at its true place.
  type("\x1b[<35;41;13M ");
  EXPECT_EQ(nextKey(), Key::ordinary(' '));
  EXPECT_EQ(console_->mouseX(), 512);
  EXPECT_EQ(screenBytes(), "\x1b[?1003h") << "a look at the mouse switches every move on";
  EXPECT_EQ(console_->mouseY(), 368);
  EXPECT_EQ(screenBytes(), "") << "once";
  // The pointer moved unseen meanwhile: its first report is no move.
  type("\x1b[<35;61;21M\x1b[<1;61;21M");
  EXPECT_EQ(waitForButtons(), middleButton);
  EXPECT_EQ(console_->mouseX(), 512);
  EXPECT_EQ(console_->mouseY(), 368);
  // Output ends the watch.
  console_->locate(1, 0);
  EXPECT_EQ(screenBytes(), "\x1b[?1003l\x1b[2;1H");
}

TEST_F(ConsoleOnPty, KeepsTheKeysTypedDuringATone) {
  TerminalConsole& console = startedConsole();
  // The terminal's user types once the tone has begun (its bell has come),
  // while the tone goes on for a second.
  std::string arrived;
  int64_t typedAt = 0;
  std::thread typist([&] {
    const int64_t deadline = monotonicMilliseconds() + waitLimitMs;
    while (arrived.find('\a') == std::string::npos && monotonicMilliseconds() < deadline) {
      pollfd readable = {master_, POLLIN, 0};
      if (poll(&readable, 1, 20) != 1) continue;
      char bytes[64];
      const ssize_t got = read(master_, bytes, sizeof bytes);
      if (got <= 0) return;
      arrived.append(bytes, static_cast<size_t>(got));
    }
    type("xy\x1b[A");
    typedAt = monotonicMilliseconds();
  });
  console.playTone(1000, 875);
  const int64_t toneEnded = monotonicMilliseconds();
  typist.join();
  EXPECT_EQ(arrived, "\a") << "a pseudo-terminal has no speaker: the bell";
  ASSERT_NE(typedAt, 0) << "never typed";
  EXPECT_LT(typedAt, toneEnded) << "typed while the tone sounds";
  EXPECT_EQ(nextKey(), Key::ordinary('x'));
  EXPECT_EQ(nextKey(), Key::ordinary('y'));
  EXPECT_EQ(nextKey(), Key::extended(72));
  console.playTone(0, 875);
  EXPECT_EQ(screenBytes(), "") << "a tone of no length sounds nothing";
}

TEST_F(ConsoleOnPty, ATonesBufferHoldsFifteenKeysButAPasteArrivesWhole) {
  TerminalConsole& console = startedConsole();
  type(std::string(40, 'a'));
  console.playTone(60, 875);
  screenBytes();
  for (int i = 0; i < 15; ++i) EXPECT_EQ(nextKey(), Key::ordinary('a')) << "key " << i;
  EXPECT_TRUE(console.pollKey().isEmpty()) << "the keys past the PC's fifteen are lost";

  const std::string pasted = "\x1b[200~" + std::string(100, 'p') + "\x1b[201~";
  type(pasted);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(nextKey(), Key::ordinary('p')) << "key " << i;
}

TEST_F(ConsoleOnPty, ALoneEscArrivesOnceItsDeadlineHasPassed) {
  startedConsole();
  const int64_t typedAt = monotonicMilliseconds();
  type("\x1b");
  EXPECT_EQ(nextKey(), Key::ordinary(27));
  const int64_t waited = monotonicMilliseconds() - typedAt;
  EXPECT_GE(waited, KeyDecoder::sequenceTimeout) << "not before its deadline";
  // Far less than a wait that sleeps on to the next byte or to the test's
  // own deadline: the console wakes itself at the Esc's deadline.
  EXPECT_LT(waited, KeyDecoder::sequenceTimeout + 1000) << "soon after its deadline";
  type("\x1b[B");
  EXPECT_EQ(nextKey(), Key::extended(80));
}

// Someone else set O_NONBLOCK on the terminal, and it is full: the
// bytes written until EAGAIN, which nobody has read yet.
size_t fillNonBlocking(int fd) {
  EXPECT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
  const std::string chunk(4096, 'f');
  size_t filled = 0;
  for (;;) {
    const ssize_t written = write(fd, chunk.data(), chunk.size());
    if (written < 0) {
      EXPECT_EQ(errno, EAGAIN);
      return filled;
    }
    filled += static_cast<size_t>(written);
  }
}

TEST_F(ConsoleOnPty, OutputWaitsForAFullTerminalThatWasSetNonBlocking) {
  const size_t filled = fillNonBlocking(slave_);
  ASSERT_GT(filled, 0u);
  std::string output(1 << 20, 'x');
  for (size_t index = 0; index < output.size(); index += 4099) output[index] = 'y';
  std::string arrived;
  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  // The terminal's reader, slower than the writer: a small read at a time,
  // until all has come, the writer gives up or nothing more comes.
  std::thread reader([&] {
    while (arrived.size() < filled + output.size()) {
      pollfd descriptors[2] = {{master_, POLLIN, 0}, {stop[0], POLLIN, 0}};
      if (poll(descriptors, 2, waitLimitMs) < 1 || descriptors[1].revents != 0) break;
      char bytes[512];
      const ssize_t got = read(master_, bytes, sizeof bytes);
      if (got <= 0) break;
      arrived.append(bytes, static_cast<size_t>(got));
    }
  });
  const bool written = writeAll(slave_, output.data(), output.size());
  // Once written, everything is on its way to the reader.
  if (!written) {
    ASSERT_EQ(write(stop[1], "s", 1), 1);
  }
  reader.join();
  close(stop[0]);
  close(stop[1]);
  ASSERT_TRUE(written);
  ASSERT_EQ(arrived.size(), filled + output.size());
  EXPECT_EQ(arrived.substr(0, filled), std::string(filled, 'f'));
  EXPECT_TRUE(arrived.compare(filled, output.size(), output) == 0) << "bytes lost or reordered";
}

TEST_F(ConsoleOnPty, OutputToATerminalHungUpWhileFullFails) {
  fillNonBlocking(slave_);
  // Whether it comes before the first write or during the wait, the
  // hang-up must end the write, never leave it waiting.
  std::thread hangUp([&] {
    close(master_);
    master_ = -1;
  });
  const std::string output(1 << 16, 'x');
  EXPECT_FALSE(writeAll(slave_, output.data(), output.size()));
  hangUp.join();
}

TEST(ConsoleOnALostTerminal, EndsTheProgramAndNeverSpins) {
  EXPECT_EXIT(
      {
        // A terminal of its own, so that closing its master side hangs it
        // up: this process holds the only copy.
        int master = -1;
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) _exit(3);
        TerminalConsole console(slave, slave);
        close(master);
        // A console that waits on for ever is killed by SIGALRM instead.
        alarm(waitLimitMs / 1000);
        for (;;) {
          console.pollKey();
          console.waitForInput();
        }
      },
      ::testing::ExitedWithCode(1), "");
}

// The restore the program writes on its way out, with mouse tracking and
// the hidden cursor to switch off (startWriting): CSI ?1003l, CSI ?1006l,
// CSI ?25h.
constexpr char restoreSequences[] = "\x1b[?1003l\x1b[?1006l\x1b[?25h";

// Reads `master` until the terminal's last writer has closed it or nothing
// has come for waitLimitMs.
std::string readUntilClosed(int master) {
  std::string arrived;
  for (;;) {
    pollfd readable = {master, POLLIN, 0};
    if (poll(&readable, 1, waitLimitMs) != 1) {
      ADD_FAILURE() << "the terminal was never closed; " << arrived.size() << " bytes came";
      return arrived;
    }
    char bytes[4096];
    const ssize_t got = read(master, bytes, sizeof bytes);
    if (got <= 0) return arrived;
    arrived.append(bytes, static_cast<size_t>(got));
  }
}

// Starts the program on the terminal of `slave`, in a process of its own,
// writing `output` (more than the terminal holds) with mouse tracking and a
// hidden cursor to switch off on the way out; returns once the terminal has
// the first bytes: the write has begun, and stalls while nobody reads.
pid_t startWriting(int master, int slave, const std::string& output) {
  const pid_t program = fork();
  if (program == 0) {
    close(master);
    if (!beginTerminalSession(slave, slave)) _exit(3);
    noteMouseTrackingOn();
    noteCursorHidden(true);
    writeAll(slave, output.data(), output.size());
    _exit(0);
  }
  close(slave);
  pollfd readable = {master, POLLIN, 0};
  EXPECT_EQ(poll(&readable, 1, waitLimitMs), 1) << "nothing was written";
  return program;
}

TEST(AWriteCutShortBySigterm, LeavesNoHalfSequenceBeforeTheRestore) {
  const struct {
    const char* name;
    std::string output;  // more than the terminal holds
    // Where the restore may begin in what the terminal was sent.
    bool (*whole)(const std::string& before);
  } cases[] = {
      {"inside a control sequence: cancelled with CAN", "\x1b[" + std::string(1 << 20, '1') + "m",
       [](const std::string& before) { return before.size() > 2 && before.back() == '\x18'; }},
      {"inside a character of the PC's: finished",
       [] {
         std::string glyphs;
         for (int i = 0; i < 1 << 18; ++i) glyphs += "\xe2\x96\x91";  // U+2591, the PC's B0h
         return glyphs;
       }(),
       [](const std::string& before) { return !before.empty() && before.size() % 3 == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t program = startWriting(master, slave, c.output);
    ASSERT_GT(program, 0);
    kill(program, SIGTERM);
    const std::string arrived = readUntilClosed(master);
    close(master);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    const std::string restore = restoreSequences;
    ASSERT_GT(arrived.size(), restore.size());
    ASSERT_LT(arrived.size(), c.output.size()) << "the write was never cut short";
    EXPECT_EQ(printable(arrived.substr(arrived.size() - restore.size())), printable(restore));
    const std::string before = arrived.substr(0, arrived.size() - restore.size());
    EXPECT_TRUE(c.whole(before)) << "before the restore: ..."
                                 << printable(before.substr(before.size() - 8));
  }
}

TEST(AWriteCutShortBySigterm, EndsTheProgramWhenTheTerminalTakesNothingMore) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t program = startWriting(master, slave, std::string(1 << 20, 'x'));
  ASSERT_GT(program, 0);
  // A terminal held by Scroll Lock: nothing is read any more, not even the
  // restore, and still the program ends at once.
  const int64_t sentAt = monotonicMilliseconds();
  kill(program, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(program, &status, WNOHANG)) == 0 &&
         monotonicMilliseconds() - sentAt < waitLimitMs) {
    usleep(5000);
  }
  if (ended == 0) {
    ADD_FAILURE() << "the program hangs on the terminal it cannot write to";
    kill(program, SIGKILL);
    waitpid(program, &status, 0);
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  close(master);
}

}  // namespace
}  // namespace zudu
