#!/usr/bin/env python3
"""zudu end to end inside tmux, a real terminal: each test starts its own tmux
server on a private socket, runs zudu from a shell in a pane (80 by 25 unless
the test says otherwise; for some tests the shell runs inside GNU screen in
that pane), types with send-keys (mouse reports and other raw bytes with
send-keys -H), and reads the screen with capture-pane. Every wait polls for
the expected screen up to a deadline, so a loaded machine makes a test
slower, not wrong; every key waits until zudu sleeps in its wait for input,
past the discard of keys typed ahead.

    tmux_e2e.py --zudu build/zudu [test_name ...]
"""

import argparse
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import tmux_pane  # noqa: E402
import zudu_process  # noqa: E402
from tmux_pane import Failure, check, show  # noqa: E402

DEADLINE = 15.0  # seconds any expected screen may take to appear
QUIET = 0.4  # seconds a screen must stay unchanged to count as "nothing happens"
ROWS, COLUMNS = 25, 80
PROMPT = "C:\\>"


class Pane(tmux_pane.Pane):
    """One tmux server with one pane (80x25 unless told) running a plain
    shell in /, or that shell inside another program (GNU screen)."""

    deadline = DEADLINE

    def __init__(self, zudu, columns=COLUMNS, rows=ROWS, inside=()):
        self.zudu = os.path.abspath(zudu)
        self.columns, self.rows = columns, rows
        self.dir = tempfile.mkdtemp(prefix="zudu-e2e-")
        self.prepare()
        self.socket = "zudu-e2e-%d-%s" % (os.getpid(), os.path.basename(self.dir))
        self.bell_log = os.path.join(self.dir, "bells")
        # The shell's environment is a clean one, but for TMUX, which tmux
        # gives every pane.
        shell = ('exec env -i PATH=/usr/bin:/bin TERM=screen HOME="$0" PS1="\\$ " TMUX="$TMUX" '
                 + " ".join(map(shlex.quote, inside)) + ' bash --norc --noprofile')
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(columns), "-y", str(rows),
                  "-c", "/", "sh", "-c", shell, self.dir)
        # A lone Esc must reach zudu at once, not after tmux's own wait.
        self.tmux("set-option", "-s", "escape-time", "0")
        # Each bell the pane rings, one line in the log.
        self.tmux("set-option", "-g", "bell-action", "any")
        self.tmux("set-hook", "-g", "alert-bell", "run-shell 'echo >> %s'" % self.bell_log)
        self.decoy = None
        self.wait_for(lambda s: s[0].startswith("$"), "the shell's prompt")
        self.type_line("cd / && clear")
        self.wait_for(lambda s: s[0] == "$" and all(not row for row in s[1:]), "a cleared pane")

    def clear(self):
        """Clears the pane from the shell, leaving its prompt on row 0."""
        self.type_line("clear")
        self.wait_for(lambda s: s[0] == "$" and not s[1], "a cleared pane")

    def prepare(self):
        """What the shell's home needs before the pane starts."""

    def close(self):
        self.tmux("kill-server", check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    # Input.
    def send_keys(self, *arguments):
        """send-keys, once a zudu running in the pane sleeps: one that has
        just shown a prompt but not yet begun to wait would discard the keys
        as typed ahead."""
        deadline = time.monotonic() + DEADLINE
        # The last decoy found, while it lives: a search reads all of /proc.
        # The pane's own HOME tells its zudu from others, also under GNU
        # screen, where zudu has another terminal.
        if not self.decoy or zudu_process.sleeps(self.decoy) is None:
            self.decoy = zudu_process.decoy_at_home(self.dir)
        pid = self.decoy
        while pid and zudu_process.sleeps(pid) is False:
            if time.monotonic() > deadline:
                raise Failure("zudu never waited for input; the screen:\n%s" % show(self.screen()))
            time.sleep(0.005)
        super().send_keys(*arguments)

    def raw(self, data):
        """Bytes as the terminal would send them (mouse reports)."""
        self.send_keys("-H", *["%02x" % byte for byte in data])

    def type_line(self, line):
        self.text(line)
        self.keys("Enter")

    def mouse(self, column, row, button=35, release=False):
        """An SGR mouse report; column and row counted from 0."""
        self.raw(b"\x1b[<%d;%d;%d%c" % (button, column + 1, row + 1, b"m" if release else b"M"))

    # Output.
    def resize(self, columns, rows):
        """Resizes the window and waits until the pane's terminal has the
        size: the kernel sends SIGWINCH before it stores the size, so its
        foreground programs have the signal by then, and zudu acts on it
        before it echoes any key that arrives later."""
        self.tmux("resize-window", "-t", "0", "-x", str(columns), "-y", str(rows))
        self.columns, self.rows = columns, rows
        tty = self.pane_tty()
        deadline = time.monotonic() + DEADLINE
        while subprocess.run(["stty", "-F", tty, "size"], capture_output=True,
                             text=True).stdout.split() != [str(rows), str(columns)]:
            check(time.monotonic() < deadline, "the terminal never became %dx%d" % (columns, rows))
            time.sleep(0.02)

    def bells(self):
        if not os.path.exists(self.bell_log):
            return 0
        with open(self.bell_log) as log:
            return log.read().count("\n")

    def wait_for_bells(self, count, what):
        deadline = time.monotonic() + DEADLINE
        while self.bells() < count:
            if time.monotonic() > deadline:
                raise Failure("no bell for %s (%d heard)" % (what, self.bells()))
            time.sleep(0.02)
        check(self.bells() == count, "%d bells for %s, not %d" % (self.bells(), what, count))

    def screen_line_ends_with_prompt(self):
        """True when the cursor stands right behind a prompt."""
        row, column, _ = self.cursor()
        screen = self.screen()
        return row < len(screen) and screen[row] == PROMPT and column == len(PROMPT)

    def tty(self):
        """The pane's terminal as ps and pkill name it: pts/3."""
        path = self.pane_tty()
        return path[len("/dev/"):] if path.startswith("/dev/") else path

    def wait_for_rows(self, expected, what, first=0):
        """Waits until the rows from `first` on read `expected` (the others
        are not looked at)."""
        return self.wait_for(lambda s: s[first:first + len(expected)] == expected, what)

    def stays(self, screen, what):
        """Checks that the screen does not change for a while."""
        deadline = time.monotonic() + QUIET
        while time.monotonic() < deadline:
            if self.screen() != screen:
                raise Failure("%s changed the screen:\n%s" % (what, show(self.screen())))
            time.sleep(0.05)

    # zudu runs.
    def start(self, *arguments, environment=""):
        """Runs zudu through a wrapper that records the terminal modes before
        and after it, its pid and its exit status, then holds the pane still
        (so the screen and the cursor stay as zudu left them)."""
        for name in ("before", "after", "status", "pid"):
            path = os.path.join(self.dir, name)
            if os.path.exists(path):
                os.remove(path)
        wrapper = os.path.join(self.dir, "z")
        with open(wrapper, "w") as script:
            # No core files from the crash signals of the tests.
            script.write('#!/bin/sh\nulimit -c 0\nd=%s\nstty -g > "$d/before"\n' % self.dir +
                         '%s sh -c \'echo $$ > "$0/pid"; exec "$@"\' "$d" %s %s\n'
                         % (environment, self.zudu, " ".join(map(shlex.quote, arguments))) +
                         'echo $? > "$d/status"\nstty -g > "$d/after"\nexec sleep 600\n')
        os.chmod(wrapper, 0o755)
        self.type_line(wrapper)

    def pid(self):
        return int(self.read_when_written("pid"))

    def read_when_written(self, name):
        path = os.path.join(self.dir, name)
        deadline = time.monotonic() + DEADLINE
        while True:
            if os.path.exists(path):
                with open(path) as f:
                    content = f.read()
                if content.endswith("\n"):
                    return content.strip()
            if time.monotonic() > deadline:
                raise Failure("zudu did not end; the screen:\n%s" % show(self.screen()))
            time.sleep(0.02)

    def ended_without_checking_modes(self, expected_status):
        status = int(self.read_when_written("status"))
        if status != expected_status:
            raise Failure("exit status %d, not %d" % (status, expected_status))

    def ended(self, expected_status):
        """Waits for zudu's end; checks the status and the terminal modes."""
        self.ended_without_checking_modes(expected_status)
        after = self.read_when_written("after")
        if after != self.read_when_written("before"):
            raise Failure("stty -g differs after zudu")


class ScreenPane(Pane):
    """GNU screen in a tmux pane, the shell in screen's window. screen's
    server is stopped by its pid."""

    def __init__(self, zudu, columns=COLUMNS, rows=ROWS, lock=False):
        self.session = "zudu-e2e-%d-%x" % (os.getpid(), id(self))
        # screen's lockscreen runs LOCKPRG, taken from the environment screen
        # was started with.
        lock_program = ("LOCKPRG=%s " % shlex.quote(os.path.abspath(zudu))) if lock else ""
        super().__init__(zudu, columns, rows,
                         inside=("sh", "-c", lock_program +
                                 'SCREENDIR="$HOME/screens" exec screen -S "$0" "$@"',
                                 self.session))

    def prepare(self):
        self.screen_dir = os.path.join(self.dir, "screens")
        os.mkdir(self.screen_dir, 0o700)
        with open(os.path.join(self.dir, ".screenrc"), "w") as rc:
            # No banner, and no server left behind when the pane goes.
            rc.write("startup_message off\nautodetach off\n")

    def server_pid(self):
        sockets = [name for name in os.listdir(self.screen_dir) if name.endswith(self.session)]
        return int(sockets[0].split(".")[0]) if sockets else None

    def close(self):
        pid = self.server_pid()
        if pid:
            os.kill(pid, signal.SIGTERM)
            deadline = time.monotonic() + DEADLINE
            while time.monotonic() < deadline and os.path.exists("/proc/%d" % pid):
                time.sleep(0.02)
        super().close()


def block_row(screen, rows):
    """The first row at which `rows` stand one below the other, or None."""
    for first in range(len(screen) - len(rows) + 1):
        if screen[first:first + len(rows)] == rows:
            return first
    return None


def started(pane):
    """zudu started from row 2, under a command and its output."""
    pane.type_line("echo first")
    pane.wait_for_rows(["$ echo first", "first", "$"], "the first command")
    pane.start()
    pane.wait_for_rows(["$ echo first", "first", PROMPT, ""], "the first prompt on the command row")
    pane.wait_for_cursor(2, 4)


def prompt_ready(pane, row):
    pane.wait_for_rows([PROMPT], "the prompt on row %d" % row, first=row)
    pane.wait_for_cursor(row, len(PROMPT))


# The tests.

def test_starts_on_the_command_row_and_ends_on_the_exit_code(pane):
    started(pane)
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)
    pane.wait_for_rows(["$ echo first", "first", ""], "the prompt row erased")
    # The cursor goes to column 0 of the row above the erased prompt, and on
    # with the line end DOS's interpreter writes before its prompt: the real
    # prompt comes back on the erased row.
    pane.wait_for_cursor(2, 0)


def test_typing_and_editing(pane):
    started(pane)
    pane.text("abc")
    pane.keys("BSpace")
    pane.text("d")
    # Keys the editor ignores: arrows, Home, F1, Tab, Delete, Alt-x.
    pane.keys("Left", "Up", "Home", "F1", "Tab", "DC", "M-x")
    pane.text("e")
    pane.wait_for_rows([PROMPT + "abde"], "the edited line", first=2)
    pane.wait_for_cursor(2, 8)
    pane.keys("BSpace", "BSpace", "BSpace", "BSpace", "BSpace")
    pane.wait_for_rows([PROMPT], "the line erased back to the prompt", first=2)
    pane.wait_for_cursor(2, 4)
    pane.text("  x  ")
    pane.keys("Enter")
    pane.wait_for_rows([PROMPT + "  x", "Bad command or file name", "", PROMPT],
                       "the answer to a line with blanks", first=2)


def test_the_four_answers(pane):
    started(pane)
    answers = [
        ("dir /w", [" Volume in drive C has no label", " Volume Serial Number is 1A91-657D",
                    " Directory of C:\\>", "File not found"]),
        ("cd ..", ["Invalid directory"]),
        ("a:", ["Invalid drive specification"]),
        ("format c:", ["Bad command or file name"]),
    ]
    row = 2
    for line, answer in answers:
        prompt_ready(pane, row)
        pane.text(line)
        pane.keys("Enter")
        expected = [PROMPT + line] + answer + ["", PROMPT]
        pane.wait_for_rows(expected, "the answer to %r" % line, first=row)
        row += len(answer) + 2
    prompt_ready(pane, row)
    pane.keys("Enter")
    pane.wait_for_rows([PROMPT, PROMPT], "an empty line giving a new prompt", first=row)


def test_esc_blanks_and_a_key_wakes(pane):
    started(pane)
    pane.text("half a line")
    pane.keys("Escape")
    blank = pane.wait_for(lambda s: all(not row for row in s), "a blank screen")
    check(not pane.cursor()[2], "the cursor shows on the blank screen")
    pane.stays(blank, "waiting")
    pane.text("x")
    pane.wait_for(lambda s: s[1] == PROMPT and not s[0] and all(not r for r in s[2:]),
                  "the prompt on row 1 of an empty screen")
    pane.wait_for_cursor(1, 4)
    # The waking key is swallowed; the next line is typed afresh.
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)


def test_the_mouse_wakes_past_the_wake_distance(pane):
    started(pane)
    # A report at the prompt tells where the pointer is; the prompt ignores it.
    pane.mouse(40, 12)
    pane.text("q")
    pane.wait_for_rows([PROMPT + "q"], "typing after a mouse report", first=2)
    cases = [
        # (name, small move that must not wake, move that must)
        ("columns", (43, 12), (44, 12)),  # 3 columns are 38.4 units, 4 are 51.2
        ("rows", (40, 13), (40, 14)),  # 1 row is 30.72 units, 2 are 61.44
        ("leftwards", (37, 12), (36, 12)),
    ]
    for name, near, far in cases:
        pane.mouse(40, 12)
        pane.keys("Escape")
        blank = pane.wait_for(lambda s: all(not row for row in s), "a blank screen (%s)" % name)
        pane.mouse(*near)
        pane.stays(blank, "a move within the wake distance (%s)" % name)
        pane.mouse(*far)
        pane.wait_for(lambda s: s[1] == PROMPT, "waking by a move (%s)" % name)
        pane.wait_for_cursor(1, 4)


def test_a_click_wakes(pane):
    started(pane)
    pane.mouse(10, 10)
    for name, button in (("left", 0), ("right", 2), ("middle", 1)):
        pane.keys("Escape")
        pane.wait_for(lambda s: all(not row for row in s), "a blank screen (%s)" % name)
        # Press and release on the spot: no move at all.
        pane.mouse(10, 10, button)
        pane.mouse(10, 10, button, release=True)
        pane.wait_for(lambda s: s[1] == PROMPT, "waking by a %s click" % name)
        pane.wait_for_cursor(1, 4)


def blanked(pane, what="a blank screen"):
    return pane.wait_for(lambda s: all(not row for row in s), what)


def woken(pane, what):
    """The prompt alone, on row 1 of an empty screen."""
    pane.wait_for(lambda s: s[1] == PROMPT and not s[0] and all(not r for r in s[2:]), what)
    pane.wait_for_cursor(1, len(PROMPT))


def test_a_click_before_esc_never_wakes(pane):
    started(pane)
    # A click to focus the window, then a line typed and Esc.
    pane.mouse(30, 10, 0)
    pane.mouse(30, 10, 0, release=True)
    pane.text("dir")
    pane.wait_for_rows([PROMPT + "dir"], "the typed line", first=2)
    pane.keys("Escape")
    pane.stays(blanked(pane), "a click made before Esc")
    pane.text("x")
    woken(pane, "waking by a key")
    # A button held down while Esc is pressed wakes it at once.
    pane.type_line("ver")
    prompt_ready(pane, 4)
    pane.mouse(30, 10, 2)
    pane.keys("Escape")
    woken(pane, "waking by the button held down")
    pane.mouse(30, 10, 2, release=True)


def test_the_first_mouse_report_is_no_move(pane):
    # No report before Esc: the pointer's place is learnt from its first.
    started(pane)
    pane.keys("Escape")
    blank = blanked(pane)
    pane.mouse(50, 20)
    pane.stays(blank, "the first report after blanking")
    pane.mouse(53, 19)
    pane.stays(blank, "three columns and one row from the first report")
    pane.mouse(54, 20)
    woken(pane, "four columns from the first report")


def test_a_resize_while_blanked_or_mid_line(pane):
    started(pane)
    pane.mouse(40, 12)
    pane.keys("Escape")
    blanked(pane)
    for columns, rows in ((60, 20), (100, 30)):
        pane.resize(columns, rows)
        pane.stays(blanked(pane, "a blank screen at %dx%d" % (columns, rows)),
                   "the resting pointer after a resize to %dx%d" % (columns, rows))
    pane.mouse(42, 12)  # two columns at 100: 20 units
    pane.stays(blanked(pane), "two columns at the new size")
    pane.text("x")
    woken(pane, "waking at 100x30")
    pane.text("cd ab")
    pane.wait_for_rows([PROMPT + "cd ab"], "the start of the line", first=1)
    pane.resize(60, 20)
    pane.text("c")
    pane.keys("BSpace")
    pane.text("d")
    pane.keys("Enter")
    screen = pane.wait_for(lambda s: PROMPT + "cd abd" in s, "the line finished at 60x20")
    row = screen.index(PROMPT + "cd abd")
    pane.wait_for_rows([PROMPT + "cd abd", "Invalid directory", "", PROMPT],
                       "the answer below the line", first=row)
    pane.wait_for_cursor(row + 3, len(PROMPT))
    # A line begun after the resize has the room of the new width.
    pane.text("a" * 54)
    full = pane.wait_for_rows([PROMPT + "a" * 54], "a full line at 60x20", first=row + 3)
    pane.text("b")
    pane.wait_for_bells(1, "a key on the full line")
    pane.stays(full, "a key on the full line")
    pane.keys("Enter")
    prompt_ready(pane, row + 6)
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)


def test_a_resize_mid_line_redraws_the_prompt_and_the_line(pane):
    """60 characters at 80 columns, then 40: tmux reflows the line onto two
    rows, and zudu draws the prompt and the line afresh from the prompt's
    row, the 26 characters past the new room dropped with one tone, so
    Backspace reaches the head of the line. Widened again, the screen still
    shows what the line holds."""
    started(pane)
    pane.text("a" * 60)
    pane.wait_for_rows([PROMPT + "a" * 60], "the long line", first=2)
    pane.resize(40, ROWS)
    # The reflowed row pushed the top row into tmux's history.
    pane.wait_for_rows(["first", PROMPT + "a" * 34, ""], "the line redrawn at 40 columns")
    pane.wait_for_cursor(1, 38)
    pane.wait_for_bells(1, "the characters dropped")
    backspaces(pane, 60, 34, 1)
    pane.wait_for_rows([PROMPT, ""], "the line erased back to the prompt", first=1)
    pane.wait_for_cursor(1, 4)
    pane.text("dir")
    pane.keys("Enter")
    pane.wait_for_rows([PROMPT + "dir", " Volume in drive C has no label"],
                       "the listing for the line shown", first=1)
    pane.wait_for_rows(["File not found", "", PROMPT], "the next prompt", first=5)
    pane.text("x" * 10)
    pane.resize(COLUMNS, ROWS)
    # No row is wider than 40 to join again: the rows stay where they are.
    pane.wait_for_rows(["first", PROMPT + "dir"], "the rows at 80 columns")
    pane.wait_for_rows(["File not found", "", PROMPT + "x" * 10, ""], "the line at 80 columns",
                       first=5)
    pane.wait_for_cursor(7, 14)
    pane.text("y" * 64)
    full = pane.wait_for_rows([PROMPT + "x" * 10 + "y" * 64], "the wide room again", first=7)
    pane.text("y")
    pane.wait_for_bells(2, "a key on the full line")
    pane.stays(full, "a key on the full line")
    backspaces(pane, 74, 74, 7)
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)


def backspaces(pane, count, length, row):
    """Backspace `count` times on a line of `length` behind the prompt on
    `row`, a few at a time: keys typed during a tone past the PC's keyboard
    buffer are lost."""
    while count:
        burst = min(8, count)
        pane.keys(*["BSpace"] * burst)
        count -= burst
        length = max(0, length - burst)
        pane.wait_for_cursor(row, len(PROMPT) + length)


def test_keys_the_pc_lacks_are_still_keys(pane):
    """xterm's Alt-x is o slash, Alt-c a tilde, Alt-p eth, Alt-u o tilde;
    a terminal not speaking UTF-8 sends lone bytes."""
    foreign = ["ø".encode(), "ã".encode(), "ð".encode(), "õ".encode(), "€".encode(), b"\xf8",
               b"\xff"]
    started(pane)
    pane.text("a")
    for key in foreign:
        pane.raw(key)
    pane.text("b")
    pane.wait_for_rows([PROMPT + "ab"], "nothing of them on the line", first=2)
    pane.wait_for_cursor(2, 6)
    room = COLUMNS - 6
    pane.text("c" * (room - 2))
    full = pane.wait_for_rows([PROMPT + "ab" + "c" * (room - 2)], "a full line", first=2)
    for number, key in enumerate(foreign, 1):
        pane.raw(key)
        pane.wait_for_bells(number, "%r on a full line" % key)
    check(pane.screen() == full, "the full line changed:\n%s" % show(pane.screen()))
    pane.keys("Enter")
    prompt_ready(pane, 5)
    for key in foreign:
        pane.keys("Escape")
        blanked(pane, "a blank screen before %r" % key)
        pane.raw(key)
        woken(pane, "waking by %r" % key)
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)


def short_session(pane):
    """A prompt, an answer, a full line with its tone, Backspace back to the
    prompt, Esc and a key, the exit code."""
    started(pane)
    pane.type_line("cd x")
    pane.wait_for_rows([PROMPT + "cd x", "Invalid directory", "", PROMPT], "an answer", first=2)
    # The line stops two columns short of the right edge, and at 78.
    room = min(78, pane.columns - 2 - len(PROMPT))
    pane.text("a" * room)
    full = pane.wait_for_rows([PROMPT + "a" * room], "a full line", first=5)
    pane.wait_for_cursor(5, len(PROMPT) + room)
    pane.text("b")
    pane.wait_for_bells(1, "a key on a full line")
    pane.stays(full, "a key on a full line")
    pane.keys(*["BSpace"] * room)
    pane.wait_for_rows([PROMPT, ""], "Backspace back to the prompt", first=5)
    pane.wait_for_cursor(5, len(PROMPT))
    pane.keys("Escape")
    blanked(pane)
    pane.text("x")
    woken(pane, "waking by a key")
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)


def test_a_session_at_60_by_20(zudu):
    in_a_pane(Pane(zudu, 60, 20), short_session)


def test_a_session_at_80_by_24(zudu):
    in_a_pane(Pane(zudu, 80, 24), short_session)


def test_a_session_at_200_by_60(zudu):
    in_a_pane(Pane(zudu, 200, 60), short_session)


def in_a_pane(pane, session):
    try:
        session(pane)
    finally:
        pane.close()


def test_the_exit_code_fits_behind_a_deep_directory(zudu):
    in_a_pane(Pane(zudu, 40, ROWS), deep_directories)


def deep_directories(pane):
    """On 40 columns, behind a prompt ending in each of the last six columns
    (less room than the exit code's four characters), the line starts at the
    start of the next row, and the exit code erases both rows: the shell's
    prompt comes back where the decoy's stood. Once mid-screen and once on
    the bottom row, where the line's row scrolls the prompt up."""
    os.symlink(pane.zudu, os.path.join(pane.dir, "zudu"))
    # A short command, on one row of 40 columns wherever the build is.
    pane.type_line('PATH="$HOME:$PATH"')
    base = prompt_in(pane, pane.dir)[:-1]
    for last_column in range(pane.columns - 6, pane.columns):
        directory, prompt = deeper(pane.dir, base, last_column + 1)
        for bottom in (False, True):
            what = "a prompt of %d characters%s" % (len(prompt), " on the bottom row" * bottom)
            pane.type_line("cd %s && clear" % shlex.quote(directory))
            pane.wait_for(lambda s: s[0] == "$" and not any(s[1:]), "a cleared pane")
            if bottom:
                pane.type_line("seq %d" % ROWS)
                pane.wait_for(lambda s: s[-1] == "$", "the shell's prompt on the bottom row")
            pane.type_line("zudu")
            first = ROWS - 2 if bottom else 0
            pane.wait_for_rows([prompt, ""], "the first prompt (%s)" % what, first=first)
            # The line on the next row; an empty one gives the next prompt
            # below it, on the bottom row the second time.
            pane.wait_for_cursor(first + 1, 0)
            pane.keys("Enter")
            row = first + 2 - 2 * bottom
            pane.wait_for_rows([prompt, "", prompt, ""], "the next prompt (%s)" % what,
                               first=row - 2)
            pane.wait_for_cursor(row + 1, 0)
            pane.text("####")
            pane.wait_for_rows([prompt, "####"], "the exit code typed (%s)" % what, first=row)
            pane.keys("Enter")
            screen = pane.wait_for(lambda s: s[row] == "$", "the shell's prompt (%s)" % what)
            check(screen[row - 2:row] == [prompt, ""] and not any(screen[row + 1:]),
                  "the screen after the exit code (%s):\n%s" % (what, show(screen)))
            pane.wait_for_cursor(row, 2)


def prompt_in(pane, directory):
    """The first prompt of a decoy started in `directory`; ends it."""
    pane.type_line("cd %s && clear" % shlex.quote(directory))
    pane.wait_for(lambda s: s[0] == "$" and not any(s[1:]), "a cleared pane")
    pane.type_line("zudu")
    screen = pane.wait_for(lambda s: s[0].endswith(">"), "the decoy's prompt")
    pane.type_line("####")
    pane.wait_for(lambda s: "$" in s, "the shell again")
    return screen[0]


def deeper(directory, prompt, length):
    """A directory below `directory`, made, whose prompt is `length`
    characters: eight-letter names, the last one shorter."""
    letters = iter("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
    names = []
    rest = length - len(prompt) - 1
    while rest > 0:
        count = min(8, rest - 1)
        if rest - (count + 1) == 1:
            count -= 1
        names.append(next(letters) * count)
        rest -= count + 1
    path = os.path.join(directory, *names)
    os.makedirs(path, exist_ok=True)
    return path, prompt + "".join("\\" + name for name in names) + ">"


def test_under_gnu_screen(zudu):
    in_a_pane(ScreenPane(zudu), session_under_screen)


def session_under_screen(pane):
    """screen holds a lone Esc back for as long as the mouse is reported."""
    test_esc_blanks_and_a_key_wakes(pane)
    pane.keys("C-c")  # ends the wrapper's sleep
    pane.wait_for(lambda s: any(row.startswith("$") for row in s), "the shell again")
    pane.type_line("clear")
    pane.wait_for(lambda s: s[0] == "$" and not s[1], "a cleared pane")
    pane.start()
    prompt_ready(pane, 0)
    # The mouse wakes the screen, and Esc blanks it again at once after.
    for name in ("after a start", "after a wake by the mouse"):
        pane.keys("Escape")
        blank = blanked(pane, "a blank screen %s" % name)
        pane.mouse(20, 10)
        pane.stays(blank, "the first report %s" % name)
        pane.mouse(23, 11)
        pane.stays(blank, "three columns and a row %s" % name)
        pane.mouse(25, 10)
        woken(pane, "waking by a move %s" % name)
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)


def test_break_keys_do_nothing(pane):
    started(pane)
    screen = pane.screen()
    pane.keys("C-c", "C-z", "C-\\", "C-s", "C-q", "C-d")
    pane.stays(screen, "the break keys")
    pane.wait_for_cursor(2, 4)
    # Ctrl-S froze nothing: typing still shows.
    pane.text("ver")
    pane.wait_for_rows([PROMPT + "ver"], "typing after Ctrl-S", first=2)
    pane.keys("Enter")
    prompt_ready(pane, 5)
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)


def test_sigint_from_outside_prints_break(pane):
    started(pane)
    pane.text("dir")
    pane.wait_for_rows([PROMPT + "dir"], "the typed line", first=2)
    os.kill(pane.pid(), signal.SIGINT)
    pane.ended(0)
    pane.wait_for_rows([PROMPT + "dir", "Break", "", ""], "Break below the prompt", first=2)
    # Below it the line end of the interpreter's prompt.
    pane.wait_for_cursor(5, 0)


def test_sigint_on_the_blank_screen_prints_break_at_the_top(pane):
    started(pane)
    pane.keys("Escape")
    pane.wait_for(lambda s: all(not row for row in s), "a blank screen")
    os.kill(pane.pid(), signal.SIGINT)
    pane.ended(0)
    pane.wait_for_rows(["Break"] + [""] * (ROWS - 1), "Break at the top of the blank screen")
    # The cursor shown below it, where the interpreter's prompt would go on.
    pane.wait_for_cursor(2, 0)
    pane.keys("C-c")  # ends the wrapper's sleep
    pane.wait_for(lambda s: s[0] == "Break" and any(row.startswith("$") for row in s[1:]),
                  "the shell's prompt below Break")


def test_ending_signals_restore_the_terminal(pane):
    # Each while the screen is blank: the cursor hidden and the mouse on.
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGSEGV):
        pane.clear()
        pane.start()
        prompt_ready(pane, 0)
        pane.keys("Escape")
        pane.wait_for(lambda s: all(not row for row in s), "a blank screen")
        os.kill(pane.pid(), number)
        pane.ended(128 + number)
        # zudu may have ended before tmux has read its last bytes, the
        # cursor's return among them.
        deadline = time.monotonic() + DEADLINE
        while not pane.cursor()[2]:
            check(time.monotonic() < deadline,
                  "the cursor stays hidden after %s" % signal.Signals(number).name)
            time.sleep(0.02)
        pane.keys("C-c")  # ends the wrapper's sleep
        pane.wait_for(lambda s: any(row.startswith("$") for row in s), "the shell again")


def test_follows_the_terminal_through_resizes(pane):
    started(pane)
    # Empty lines down to the bottom row, where a shrinking terminal moves
    # the cursor up and a growing one (pulling lines back) down.
    for row in range(3, ROWS):
        pane.keys("Enter")
        prompt_ready(pane, row)
    for columns, rows in ((60, 12), (100, 30), (80, 25)):
        # tmux redraws at once but tells the pane's programs a little later;
        # keys typed in between would meet a program that cannot know yet.
        pane.resize(columns, rows)
        line = "cd %dx%d" % (columns, rows)
        # The prompt is wherever the terminal put it; typing must land
        # behind it and the answer right below.
        deadline = time.monotonic() + DEADLINE
        while not pane.screen_line_ends_with_prompt():
            check(time.monotonic() < deadline, "no prompt after the resize to %dx%d" % (columns, rows))
            time.sleep(0.02)
        pane.text(line)
        pane.keys("Enter")
        # At the bottom row the answer scrolls the typed line up: only the
        # whole block, wherever it ends up, says where the line was.
        answered = [PROMPT + line, "Invalid directory", "", PROMPT]
        screen = pane.wait_for(lambda s: block_row(s, answered) is not None,
                               "the answer below the line at %dx%d" % (columns, rows))
        pane.wait_for_cursor(block_row(screen, answered) + 3, len(PROMPT))


def test_sigkill_leaves_the_guard_to_restore_the_terminal(pane):
    started(pane)
    before = pane.read_when_written("before")
    pane.keys("Escape")
    pane.wait_for(lambda s: all(not row for row in s), "a blank screen")
    check(not pane.cursor()[2], "the cursor shows on the blank screen")
    os.kill(pane.pid(), signal.SIGKILL)
    pane.ended_without_checking_modes(128 + signal.SIGKILL)
    # The guard restores a moment after the kill, perhaps after the
    # wrapper's own look: ask the terminal itself until it agrees.
    tty = pane.tmux("display-message", "-p", "-t", "0", "#{pane_tty}").strip()
    deadline = time.monotonic() + DEADLINE
    while subprocess.run(["stty", "-F", tty, "-g"], capture_output=True,
                         text=True).stdout.strip() != before:
        check(time.monotonic() < deadline, "the terminal modes were not restored after SIGKILL")
        time.sleep(0.02)
    pane.wait_for_cursor(pane.cursor()[0], pane.cursor()[1], True)


def test_help_screen(pane):
    for switch in ("/?", "   /h", "/H"):
        pane.clear()
        pane.start(switch)
        pane.ended(0)
        # The help starts below the command, with one blank row, and fills
        # the 23 rows below it; the line end of the interpreter's prompt
        # then scrolls the command off the top. zudu may have ended before
        # tmux has drawn all of it: the last row, scrolled up into its place,
        # says the rest is there.
        screen = pane.wait_for(lambda s: s[22].startswith("   Comments/Suggestions welcome:"),
                               "the help screen")
        check(screen[1].startswith("   ZUDU.COM v1.1"), "the help's title row: %r" % screen[1])
        check(screen[0] == "", "the help's first row: %r" % screen[0])
        check(screen[3] == "   Commands:  To start type: ZUDU <Enter>   To end: #### <Enter>",
              "the commands row: %r" % screen[3])
        check(screen[23] == "", "the row below the help: %r" % screen[23])
        pane.wait_for_cursor(24, 0)
        pane.keys("C-c")  # ends the wrapper's sleep


def test_exit_code_from_the_environment(pane):
    pane.start(environment="ZUDU_EXIT_CODE=ab1!")
    prompt_ready(pane, 0)
    pane.text("####")
    pane.keys("Enter")
    pane.wait_for_rows([PROMPT + "####", "Bad command or file name", "", PROMPT],
                       "the default code refused")
    pane.wait_for_cursor(3, 4)
    pane.text("ab1!")
    pane.keys("Enter")
    pane.ended(0)


def test_refuses_to_run_in_the_background(pane):
    error = os.path.join(pane.dir, "error")
    pane.type_line("%s 2> %s & wait $!; echo $? > %s" % (pane.zudu, error,
                                                         os.path.join(pane.dir, "status")))
    status = int(pane.read_when_written("status"))
    check(status == 2, "status %d in the background" % status)
    with open(error) as f:
        lines = f.read().splitlines()
    check(len(lines) == 1 and "foreground" in lines[0], "the message: %r" % lines)
    check(not any(PROMPT in row for row in pane.screen()), "a decoy prompt appeared")


def decoys_on(tty):
    """The pids of the zudu processes running on a terminal (the decoy and
    its guard); one that has ended but is not yet reaped does not count."""
    result = subprocess.run(["ps", "-t", tty, "-o", "pid=,stat=,comm="], capture_output=True,
                            text=True)
    rows = [line.split() for line in result.stdout.splitlines()]
    return [row[0] for row in rows if len(row) == 3 and row[2] == "zudu" and "Z" not in row[1]]


def test_the_shell_prompt_lands_on_the_erased_prompt_row(pane):
    """zudu run from the shell itself, below earlier output: after it the
    shell writes its prompt wherever the cursor is, so zudu must leave it
    where DOS's interpreter would write its own prompt."""
    def break_from_outside():
        pane.text("dir")
        pane.wait_for_rows([PROMPT + "dir"], "the typed line", first=2)
        subprocess.run(["pkill", "-INT", "-t", pane.tty(), "-x", "zudu"], check=True)

    def earlier_output(rows):
        return rows == ["$ echo first", "first"]

    def break_below_the_line(rows):
        return rows == ["$ echo first", "first", PROMPT + "dir", "Break", ""]

    def help_then_a_blank_row(rows):
        # The line end scrolled the first row off the top.
        return (rows[0] == "" and rows[1].startswith("   ZUDU.COM v1.1") and
                rows[22].startswith("   Comments/Suggestions welcome:") and rows[23] == "")

    cases = [
        # (name, tail, how it ends, what stands above the shell's prompt, its row)
        ("the exit code", "", lambda: pane.type_line("####"), earlier_output, 2),
        ("an interrupt", "", break_from_outside, break_below_the_line, 5),
        ("the help", " /?", None, help_then_a_blank_row, 24),
    ]
    for name, tail, end, above, prompt_row in cases:
        pane.clear()
        pane.type_line("echo first")
        pane.wait_for_rows(["$ echo first", "first", "$"], "the earlier output")
        pane.type_line(pane.zudu + tail)
        if end:
            prompt_ready(pane, 2)
            end()
        screen = pane.wait_for(lambda s: s[prompt_row] == "$", "the shell's prompt (%s)" % name)
        check(above(screen[:prompt_row]) and all(not row for row in screen[prompt_row + 1:]),
              "the screen after %s:\n%s" % (name, show(screen)))
        pane.wait_for_cursor(prompt_row, 2)
        pane.type_line("echo status $?")
        pane.wait_for(lambda s: "status 0" in s, "the status after %s" % name)


def test_own_options_in_a_terminal(pane):
    """--help and --version answer and end: no decoy starts and the shell's
    prompt comes back; the help piped shows the rows it shows on the screen."""
    for option, first_row in (("--help", "Usage:"), ("-h", "Usage:"), ("--version", "zudu 1.2.0")):
        pane.clear()
        pane.type_line("%s %s; echo status $?" % (pane.zudu, option))
        screen = pane.wait_for(lambda s: any(row.startswith("status ") for row in s),
                               "zudu %s ending" % option)
        check(screen[1] == first_row and "status 0" in screen and not decoys_on(pane.tty()),
              "zudu %s:\n%s" % (option, show(screen)))
        if option != "--version":
            check(any("man zudu" in row for row in screen), "no man page named:\n" + show(screen))
    shown = []
    for command in ("%s /?", "%s /? | cat"):
        pane.clear()
        pane.type_line(command % pane.zudu)
        shown.append(pane.wait_for(lambda s: s[-1] == "$", "the shell after %r" % command))
    # On the terminal the prompt's line end scrolled one row more.
    check(shown[0][:23] == shown[1][1:24], "piped, the help differs:\n%s\n\n%s"
          % (show(shown[0]), show(shown[1])))


def test_own_options_need_no_terminal(zudu):
    for option in ("--help", "-h"):
        result = run_without_tmux(zudu, {}, subprocess.DEVNULL, option)
        lines = result.stdout.decode().splitlines()
        check(result.returncode == 0 and result.stderr == b"",
              "%s: status %d, %r" % (option, result.returncode, result.stderr))
        check(lines and lines[0] == "Usage:" and all(len(line) < 80 for line in lines),
              "%s: %r" % (option, lines))
        for part in ("ZUDU_EXIT_CODE", "####", "pkill -INT -t", "man zudu"):
            check(any(part in line for line in lines), "%s: no %r in %r" % (option, part, lines))
    result = run_without_tmux(zudu, {}, subprocess.DEVNULL, "--version")
    check(result.returncode == 0 and result.stdout == b"zudu 1.2.0\n",
          "--version: status %d, %r" % (result.returncode, result.stdout))
    # The help screen as lines, with the exit code of the environment.
    for environment, code in (({}, "####"), ({"ZUDU_EXIT_CODE": "ab1!"}, "ab1!")):
        result = run_without_tmux(zudu, environment, subprocess.DEVNULL, "/?")
        lines = result.stdout.decode().splitlines()
        check(result.returncode == 0 and len(lines) == 23 and lines[0] == "" and
              lines[1].startswith("   ZUDU.COM v1.1") and
              lines[3] == "   Commands:  To start type: ZUDU <Enter>   To end: %s <Enter>" % code,
              "/? piped: status %d, %r" % (result.returncode, lines))
    # Every other tail is the decoy's, which needs a terminal.
    for arguments in (["/help"], ["--help", "x"], ["-H"], ["/?", "/h"], ["/? "], ["--HELP"]):
        result = run_without_tmux(zudu, {}, subprocess.DEVNULL, *arguments)
        check(result.returncode == 2 and b"terminal" in result.stderr and result.stdout == b"",
              "%r: status %d, %r" % (arguments, result.returncode, result.stdout))


def run_on_a_bare_terminal(zudu, term, *arguments):
    """Runs zudu on a pseudo-terminal of its own with TERM as given (None:
    unset) until it ends; (status, its standard error's lines, the bytes it
    wrote to the terminal)."""
    master, slave = os.openpty()
    environment = dict(os.environ)
    environment.pop("TERM", None)
    if term is not None:
        environment["TERM"] = term
    process = subprocess.Popen([zudu, *arguments], stdin=slave, stdout=slave,
                               stderr=subprocess.PIPE, start_new_session=True, cwd="/",
                               env=environment)
    os.close(slave)
    try:
        error = process.communicate(timeout=DEADLINE)[1].decode().splitlines()
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        os.close(master)
        raise Failure("TERM=%r: zudu started" % term)
    written = b""
    while select.select([master], [], [], 0)[0]:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break  # the slave closed: nothing more to read
        if not chunk:
            break
        written += chunk
    os.close(master)
    return process.returncode, error, written


def test_refuses_terminals_that_cannot_move_the_cursor(zudu):
    """On a real pseudo-terminal, with TERM unset, empty or dumb: one line on
    standard error, status 2, and not a byte to the terminal; the help
    screen comes as plain lines."""
    for term in (None, "", "dumb"):
        status, error, written = run_on_a_bare_terminal(zudu, term)
        check(status == 2, "TERM=%r: status %d" % (term, status))
        check(len(error) == 1 and "TERM" in error[0] and len(error[0]) < 80,
              "TERM=%r: %r" % (term, error))
        check(written == b"", "TERM=%r: wrote %r to the terminal" % (term, written))
        status, error, written = run_on_a_bare_terminal(zudu, term, "/?")
        check(status == 0 and not error and b"\x1b" not in written and
              written.count(b"\n") == 23 and b"   ZUDU.COM v1.1" in written,
              "TERM=%r, /?: status %d, %r, %r" % (term, status, error, written))


def test_the_emergency_advice_ends_only_that_terminals_decoy(pane):
    """The advice of zudu --help, for one terminal, ends the decoy there and
    its guard with it; a decoy on another terminal goes on."""
    usage = subprocess.run([pane.zudu, "--help"], capture_output=True, text=True).stdout
    advice = [line.strip() for line in usage.splitlines() if line.strip().startswith("pkill")]
    check(len(advice) == 1 and "pts/3" in advice[0], "the advice: %r" % advice)
    other = Pane(pane.zudu)
    try:
        for each in (pane, other):
            each.type_line(each.zudu)
            prompt_ready(each, 0)
        deadline = time.monotonic() + DEADLINE
        while len(decoys_on(pane.tty())) != 2 or len(decoys_on(other.tty())) != 2:
            check(time.monotonic() < deadline, "no decoy and guard on each terminal")
            time.sleep(0.02)
        subprocess.run(shlex.split(advice[0].replace("pts/3", pane.tty())), check=True)
        pane.wait_for_rows([PROMPT, "Break", "", "$"], "Break and the shell on the first terminal")
        while decoys_on(pane.tty()):
            check(time.monotonic() < deadline, "the guard stayed: %r" % decoys_on(pane.tty()))
            time.sleep(0.02)
        check(len(decoys_on(other.tty())) == 2, "the other decoy ended")
        other.text("ver")
        other.wait_for_rows([PROMPT + "ver"], "the other decoy still typing")
        other.keys("Enter")
        prompt_ready(other, 3)
        other.type_line("####")
        other.wait_for_rows(["$"], "the shell on the other terminal", first=3)
    finally:
        other.close()


def run_without_tmux(zudu, environment, stdin, *arguments):
    return subprocess.run([zudu, *arguments], env=dict(os.environ, **environment), stdin=stdin,
                          capture_output=True, timeout=DEADLINE)


def test_refusals_before_the_screen_is_touched(zudu):
    for value in ("", "abc", "abcde", "abc ", "ab\tc"):
        result = run_without_tmux(zudu, {"ZUDU_EXIT_CODE": value}, subprocess.DEVNULL)
        lines = result.stderr.decode().splitlines()
        check(result.returncode == 2, "exit code %r: status %d" % (value, result.returncode))
        check(len(lines) == 1 and "ZUDU_EXIT_CODE" in lines[0], "exit code %r: %r" % (value, lines))
        check(len(lines[0]) < 80, "exit code %r: a line wider than the screen" % value)
        check(result.stdout == b"", "exit code %r: wrote %r" % (value, result.stdout))
    result = run_without_tmux(zudu, {}, subprocess.DEVNULL)
    lines = result.stderr.decode().splitlines()
    check(result.returncode == 2 and len(lines) == 1 and "terminal" in lines[0],
          "no terminal: status %d, %r" % (result.returncode, lines))
    check(result.stdout == b"", "no terminal: wrote %r" % result.stdout)


def read_until(fd, needle, output=b""):
    deadline = time.monotonic() + DEADLINE
    while needle not in output:
        if time.monotonic() > deadline:
            raise Failure("no %r from zudu, only %r" % (needle, output))
        if select.select([fd], [], [], 0.1)[0]:
            output += os.read(fd, 4096)
    return output


def test_a_lost_terminal_ends_zudu(zudu):
    """The master side closed under a zudu for which the terminal is not the
    controlling one, so no SIGHUP comes: the read fails and zudu must end,
    not spin."""
    master, slave = os.openpty()
    process = subprocess.Popen([zudu], stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                               start_new_session=True, cwd="/",
                               env=dict(os.environ, TERM="xterm"))
    os.close(slave)
    output = read_until(master, b"\x1b[6n")
    os.write(master, b"\x1b[1;1R")
    read_until(master, PROMPT.encode(), output)
    os.close(master)
    try:
        status = process.wait(timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        process.kill()
        raise Failure("zudu did not end when its terminal went away")
    check(status == 1, "status %d after the terminal went away" % status)


# The locks of tmux and GNU screen: zudu as the program each runs on a
# locked client's own terminal, outside itself.

class InnerTmux:
    """A tmux server of its own socket whose client runs in the outer pane,
    locked by zudu; its session's shell shows a few lines of its own."""

    def __init__(self, pane):
        self.pane = pane
        self.server_pid = None
        self.socket = "zudu-e2e-inner-%d-%s" % (os.getpid(), os.path.basename(pane.dir))
        conf = os.path.join(pane.dir, "inner.conf")
        with open(conf, "w") as rc:
            # No status line (its clock would change the screen), Esc passed
            # on at once; the lock by zudu.
            rc.write("set -g status off\nset -sg escape-time 0\n"
                     "set -g default-command \"PS1='$ ' exec bash --norc --noprofile\"\n"
                     "set -g lock-command %s\n" % shlex.quote(pane.zudu))
        # Not nested as far as tmux can tell: the client must not see the
        # outer server's TMUX.
        pane.type_line("env -u TMUX tmux -L %s -f %s new-session" % (self.socket, conf))
        deadline = time.monotonic() + DEADLINE
        while not self.server_pid:
            check(time.monotonic() < deadline, "the inner tmux server never started")
            answer = self.tmux("display-message", "-p", "#{pid}").strip()
            self.server_pid = int(answer) if answer.isdigit() else None
            time.sleep(0.02)
        try:
            pane.wait_for(lambda s: s[0].startswith("$") and not any(s[1:]),
                          "the inner session's shell")
            self.tmux("send-keys", "-t", "0", "echo the session; echo as it was", "Enter")
            self.session = pane.wait_for(
                lambda s: s[:3] == ["$ echo the session; echo as it was", "the session",
                                    "as it was"], "the inner session's lines")
        except Failure:
            self.close()
            raise

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-L", self.socket] + list(arguments), capture_output=True,
                              text=True).stdout

    def close(self):
        """Stops the inner server by its pid."""
        if not self.server_pid:
            return
        try:
            os.kill(self.server_pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + DEADLINE
        while zudu_process.state(self.server_pid) not in (None, "Z") and \
                time.monotonic() < deadline:
            time.sleep(0.02)


def locked_by_the_decoy(pane, what):
    """tmux and screen put the client's terminal on a cleared screen: the
    prompt stands on row 0."""
    pane.wait_for(lambda s: s[0] == PROMPT and not any(s[1:]), what)
    pane.wait_for_cursor(0, len(PROMPT))


def decoy_environment(pane):
    """The environment of the zudu running in the pane."""
    deadline = time.monotonic() + DEADLINE
    while not zudu_process.decoy_at_home(pane.dir):
        check(time.monotonic() < deadline, "no zudu runs for the lock")
        time.sleep(0.02)
    return zudu_process.environment(zudu_process.decoy_at_home(pane.dir))


def the_decoy_behaves_under_a_lock(pane):
    """What issue-8 style sessions need, on the client's own terminal: a click
    before Esc does not wake the blank screen, a key does; the answers."""
    pane.mouse(10, 0, button=0)
    pane.mouse(10, 0, button=0, release=True)
    pane.type_line("dir")
    pane.wait_for_rows([PROMPT + "dir", " Volume in drive C has no label"], "the answer to dir")
    prompt_ready(pane, 6)
    pane.keys("Escape")
    blank = blanked(pane)
    pane.stays(blank, "the click made before Esc")
    pane.text("x")
    woken(pane, "a key")


def test_the_tmux_lock(pane):
    inner = InnerTmux(pane)
    try:
        inner.tmux("lock-client")
        locked_by_the_decoy(pane, "the decoy on the locked client")
        environment = decoy_environment(pane)
        check(not any(entry.startswith("TMUX=") for entry in environment),
              "zudu runs inside tmux under the lock")
        check("TERM=screen" in environment, "zudu has not the outer terminal's TERM")
        the_decoy_behaves_under_a_lock(pane)
        pane.type_line("####")
        pane.wait_for(lambda s: s == inner.session, "the session exactly as before")
    finally:
        inner.close()


def test_the_tmux_lock_after_a_time_ignores_the_sessions_output(pane):
    inner = InnerTmux(pane)
    try:
        # tmux counts the time from the client's last key.
        inner.tmux("set", "-g", "lock-after-time", "1")
        pane.keys("C-l")
        locked_by_the_decoy(pane, "the decoy after a second without a key")
        # The session's output waits for the end of the lock, and the lock
        # must not come back at once after it.
        inner.tmux("set", "-g", "lock-after-time", "0")
        inner.tmux("send-keys", "-t", "0", "echo while locked", "Enter")
        deadline = time.monotonic() + DEADLINE
        while "while locked" not in inner.tmux("capture-pane", "-p", "-t", "0"):
            check(time.monotonic() < deadline, "the session never printed")
            time.sleep(0.02)
        pane.stays([PROMPT] + [""] * (ROWS - 1), "the session's output")
        pane.type_line("####")
        pane.wait_for(lambda s: s[0] == "$ echo while locked" and s[1] == "while locked",
                      "the session with what it printed meanwhile")
    finally:
        inner.close()


def test_the_gnu_screen_lock(zudu):
    in_a_pane(ScreenPane(zudu, lock=True), locked_screen)


def locked_screen(pane):
    pane.type_line("echo the session; echo as it was")
    session = pane.wait_for(lambda s: s[:4] == ["$ echo the session; echo as it was",
                                                "the session", "as it was", "$"],
                            "the session's lines")
    subprocess.run(["screen", "-S", pane.session, "-X", "lockscreen"],
                   env=dict(os.environ, SCREENDIR=pane.screen_dir), check=True)
    locked_by_the_decoy(pane, "the decoy on screen's lock")
    the_decoy_behaves_under_a_lock(pane)
    pane.type_line("####")
    pane.wait_for(lambda s: s == session, "the session exactly as before")


# The owner's log.

LOG_RECORD = re.compile(r"(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) (\S+) (.*)\n")


def log_records(path, where):
    """The records of the log at `path` as "event text", each checked for
    its form and its WHERE; a line still being written is left out."""
    try:
        with open(path, "rb") as log:
            lines = log.read().decode().splitlines(keepends=True)
    except FileNotFoundError:
        return []
    records = []
    for line in lines:
        if not line.endswith("\n"):
            break
        match = LOG_RECORD.fullmatch(line)
        check(match is not None, "not a record of the log: %r" % line)
        check(match.group(7) == where, "a record by %s, not %s: %r" % (match.group(7), where, line))
        records.append(match.group(8))
    return records


def wait_for_records(path, where, count):
    deadline = time.monotonic() + DEADLINE
    while len(log_records(path, where)) < count:
        check(time.monotonic() < deadline, "the log holds only %r" % log_records(path, where))
        time.sleep(0.02)
    return log_records(path, where)


def test_the_log_records_what_was_tried(pane):
    log = os.path.join(pane.dir, "zudu.log")
    pane.start(environment="ZUDU_LOG=" + log)
    prompt_ready(pane, 0)
    for line, row in (("dir  ", 6), ("", 7)):
        pane.type_line(line)
        prompt_ready(pane, row)
    pane.keys("Escape")
    blanked(pane)
    pane.text("x")
    woken(pane, "a key")
    pane.type_line("###")
    pane.wait_for(lambda s: "Bad command or file name" in s, "the answer to a wrong code")
    pane.type_line("####")
    pane.ended(0)
    check(log_records(log, pane.tty()) ==
          ["start C:\\>", "typed dir", "typed", "blank", "wake", "typed ###", "end code"],
          "the log: %r" % log_records(log, pane.tty()))
    mode = os.stat(log).st_mode & 0o777
    check(mode == 0o600, "the log was made with mode %o" % mode)


def test_the_log_records_how_a_decoy_ended(pane):
    # SIGKILL leaves its record to the guard.
    for number, status, end in ((signal.SIGINT, 0, "end break"),
                                (signal.SIGTERM, 128 + signal.SIGTERM, "end signal SIGTERM"),
                                (signal.SIGHUP, 128 + signal.SIGHUP, "end signal SIGHUP"),
                                (signal.SIGSEGV, 128 + signal.SIGSEGV, "end signal SIGSEGV"),
                                (signal.SIGKILL, 128 + signal.SIGKILL, "end killed")):
        name = signal.Signals(number).name
        log = os.path.join(pane.dir, "%s.log" % name)
        pane.clear()
        pane.start(environment="ZUDU_LOG=" + log)
        prompt_ready(pane, 0)
        os.kill(pane.pid(), number)
        pane.ended_without_checking_modes(status)
        records = wait_for_records(log, pane.tty(), 2)
        check(records == ["start C:\\>", end], "after %s the log holds %r" % (name, records))
        pane.keys("C-c")  # ends the wrapper's sleep
        pane.wait_for(lambda s: any(row.startswith("$") for row in s), "the shell again")


def test_a_log_that_cannot_be_written_is_said_after_the_end(pane):
    pane.start(environment="ZUDU_LOG=/dev/full")
    prompt_ready(pane, 0)
    pane.type_line("dir")
    pane.wait_for_rows([PROMPT + "dir", " Volume in drive C has no label"],
                       "the decoy answering as ever")
    pane.type_line("####")
    pane.ended(3)
    pane.wait_for(lambda s: "zudu: 3 log records could not be written to /dev/full: "
                  "No space left on device" in s, "the line that says so")


def test_two_decoys_share_one_log(zudu):
    log = os.path.join(tempfile.mkdtemp(prefix="zudu-e2e-log-"), "shared.log")
    panes = [Pane(zudu), Pane(zudu)]
    try:
        for pane in panes:
            pane.start(environment="ZUDU_LOG=" + log)
            prompt_ready(pane, 0)
        for number in range(8):
            for index, pane in enumerate(panes):
                pane.type_line("line %d of decoy %d" % (number, index))
        for pane in panes:
            pane.type_line("####")
            pane.ended(0)
        with open(log) as shared:
            lines = shared.read().splitlines(keepends=True)
        check(len(lines) == 2 * 10, "%d lines in the shared log" % len(lines))
        for index, pane in enumerate(panes):
            own = [line for line in lines if LOG_RECORD.fullmatch(line) and
                   LOG_RECORD.fullmatch(line).group(7) == pane.tty()]
            check([LOG_RECORD.fullmatch(line).group(8) for line in own] ==
                  ["start C:\\>"] + ["typed line %d of decoy %d" % (n, index) for n in range(8)] +
                  ["end code"], "decoy %d's lines: %r" % (index, own))
    finally:
        for pane in panes:
            pane.close()
        shutil.rmtree(os.path.dirname(log), ignore_errors=True)


def zudu_on_a_bare_terminal(zudu, environment):
    """zudu on a pseudo-terminal that no tmux draws, its standard error a
    pipe: (process, master)."""
    master, slave = os.openpty()
    process = subprocess.Popen([zudu], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                               start_new_session=True, cwd="/",
                               env=dict(os.environ, TERM="xterm", **environment))
    os.close(slave)
    return process, master


def test_a_log_that_cannot_be_opened_is_refused(zudu):
    scratch = tempfile.mkdtemp(prefix="zudu-e2e-log-")
    try:
        os.symlink(os.path.join(scratch, "elsewhere"), os.path.join(scratch, "link.log"))
        for name, reason in (("", "Is a directory"),
                             ("missing/zudu.log", "No such file or directory"),
                             ("link.log", "Is a symbolic link")):
            path = os.path.join(scratch, name)
            process, master = zudu_on_a_bare_terminal(zudu, {"ZUDU_LOG": path})
            try:
                _, errors = process.communicate(timeout=DEADLINE)
                os.set_blocking(master, False)
                try:
                    shown = os.read(master, 4096)
                except (BlockingIOError, OSError):
                    shown = b""
            finally:
                os.close(master)
            check(process.returncode == 2, "%s: status %d" % (name, process.returncode))
            check(errors.decode() == "zudu: cannot open the log %s: %s\n" % (path, reason),
                  "%s: %r" % (name, errors))
            check(shown == b"", "%s: the terminal was sent %r" % (name, shown))
        check(not os.path.exists(os.path.join(scratch, "elsewhere")), "a file made through a link")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def test_a_lost_terminal_is_logged(zudu):
    log = os.path.join(tempfile.mkdtemp(prefix="zudu-e2e-log-"), "lost.log")
    try:
        process, master = zudu_on_a_bare_terminal(zudu, {"ZUDU_LOG": log})
        where = None
        output = read_until(master, b"\x1b[6n")
        os.write(master, b"\x1b[1;1R")
        read_until(master, PROMPT.encode(), output)
        where = LOG_RECORD.fullmatch(open(log).readline()).group(7)
        os.close(master)
        try:
            process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            process.kill()
            raise Failure("zudu did not end when its terminal went away")
        records = log_records(log, where)
        check(records == ["start C:\\>", "end terminal-lost"], "the log: %r" % records)
    finally:
        shutil.rmtree(os.path.dirname(log), ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zudu", required=True)
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()
    tests = {name: function for name, function in globals().items() if name.startswith("test_")}
    names = args.tests or sorted(tests)
    failed = 0
    for name in names:
        function = tests[name]
        started_at = time.monotonic()
        needs_tmux = function.__code__.co_varnames[0] == "pane"
        pane = Pane(args.zudu) if needs_tmux else None
        try:
            function(pane if needs_tmux else os.path.abspath(args.zudu))
            print("PASS %s (%.1f s)" % (name, time.monotonic() - started_at))
        except Failure as failure:
            failed += 1
            print("FAIL %s: %s" % (name, failure))
        finally:
            if pane:
                pane.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
