#!/usr/bin/env python3
"""zudu.exe end to end under Wine inside tmux. Wine gives a console program
started from a terminal a console of the terminal's size and draws that
console on the terminal, so capture-pane reads the console window. Each test
starts its own tmux server on a private socket with one 80 by 25 pane that
runs zudu.exe through a wrapper recording its exit status, types with
send-keys and waits, up to a deadline, for the screen it expects; at the end
it stops that tmux server by its pid. All tests share one Wine prefix, but
those whose taskkill would end the zudu.exe of the others.

What Wine's terminal console cannot show, covered by the unit tests
(console_input_test.cpp, windows_console_test.cpp) where they can:
- the mouse: Wine asks the terminal for no mouse reports, and reads one sent
  anyway as keys (Alt-[, <, 3, 5...); the unit tests feed mouse events;
- a screen buffer taller than its window, with scroll-back above it: Wine's
  terminal console is exactly as big as the terminal; the unit tests make
  one;
- a resize: Wine's console keeps the size the terminal had at the start; the
  unit tests change the window;
- quick-edit mode: the unit tests read the input mode;
- the tone: Wine's Beep makes no sound here; the unit tests check the keys
  typed during one;
- Ctrl-Break and the closing of the window, which a terminal cannot send and
  Wine cannot make (GenerateConsoleCtrlEvent fails on its terminal console):
  not tested.
Ctrl-C typed in the terminal reaches the program as a CTRL_C_EVENT even with
processed input off, never as a key; that it ends nothing is checked here,
that Windows' character 3 is the PC's Ctrl-C by the unit tests. Ctrl-Z and
Ctrl-\\ the Unix terminal turns into signals before Wine sees them; one test
runs in Wine's console window (wineconsole, on an Xvfb display, keys typed by
xdotool), which gives them to the program as keys.

    wine_e2e.py --zudu build/windows/zudu.exe --prefix DIR [test_name ...]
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
from tmux_pane import Failure, check, show  # noqa: E402

DEADLINE = 30.0  # seconds any expected screen may take to appear (Wine starts slowly)
ROWS, COLUMNS = 25, 80
# Wine's drive Z: is the Unix root; under Windows the prompt names the
# drive's WINDOWS directory whatever the current one is.
PROMPT = "Z:\\WINDOWS>"
# What Wine's cmd.exe prints for VER: a line end, then the version.
VER_ROWS = ["", "Microsoft Windows 6.1.7601"]


class Pane(tmux_pane.Pane):
    """One tmux server with one 80x25 pane that runs one Windows program."""

    deadline = DEADLINE
    tmux_options = ("-f", "/dev/null")

    def __init__(self, prefix):
        self.prefix = prefix
        self.rows, self.columns = ROWS, COLUMNS
        self.dir = tempfile.mkdtemp(prefix="zudu-wine-")
        self.socket_base = "zudu-wine-%d-%s" % (os.getpid(), os.path.basename(self.dir))
        self.socket = self.socket_base
        self.starts = 0
        self.server_pid = None

    def start(self, program, *arguments, environment=(), size=(COLUMNS, ROWS), before="",
              after=""):
        """Runs `program` (a Unix path, or a name Wine finds) under Wine in the
        pane, from this pane's folder, with the shell lines `before` ahead of
        it and `after` behind it; its exit status goes to a file, then the
        pane holds still. A pane that runs a program already is stopped
        first."""
        self.stop()
        if os.path.exists(self.path("status")):
            os.remove(self.path("status"))
        wrapper = os.path.join(self.dir, "run")
        with open(wrapper, "w") as script:
            script.write("#!/bin/sh\ncd %s\n%s\n" % (shlex.quote(self.dir), before) +
                         "env WINEPREFIX=%s WINEDEBUG=-all %s wine %s %s\n"
                         % (shlex.quote(self.prefix), " ".join(map(shlex.quote, environment)),
                            shlex.quote(program),
                            " ".join(map(shlex.quote, arguments))) +
                         'status=$?\n%s\necho $status > %s\nexec sleep 600\n'
                         % (after, shlex.quote(self.path("status"))))
        os.chmod(wrapper, 0o755)
        self.columns, self.rows = size
        # Every server its own socket: a stopped one may linger a moment.
        self.starts += 1
        self.socket = "%s-%d" % (self.socket_base, self.starts)
        self.tmux("new-session", "-d", "-x", str(self.columns), "-y", str(self.rows), wrapper)
        self.server_pid = int(self.tmux("display-message", "-p", "#{pid}").strip())

    def stop(self):
        """Stops the tmux server by its pid, and waits until it is gone (its
        socket goes with it)."""
        if not self.server_pid:
            return
        try:
            os.kill(self.server_pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        deadline = time.monotonic() + DEADLINE
        while self.tmux("list-sessions", check=False) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.server_pid = None

    def close(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    # Output.
    def wait_for_rows(self, expected, what, first=0):
        """Waits until the rows from `first` on read `expected`; the rest
        of the screen must be blank."""
        def matches(screen):
            return (screen[first:first + len(expected)] == expected and
                    not any(screen[:first]) and not any(screen[first + len(expected):]))
        return self.wait_for(matches, what)

    def terminal_modes(self):
        """The pane's terminal modes, as stty -a lists them."""
        tty = self.pane_tty()
        return subprocess.run(["stty", "-F", tty, "-a"], capture_output=True,
                              text=True).stdout.split()

    def wait_for_hidden_cursor(self):
        deadline = time.monotonic() + DEADLINE
        while self.cursor()[2]:
            if time.monotonic() > deadline:
                raise Failure("the cursor shows at %s" % (self.cursor(),))
            time.sleep(0.02)

    def ended(self, expected_status):
        path = self.path("status")
        deadline = time.monotonic() + DEADLINE
        while not (os.path.exists(path) and open(path).read().endswith("\n")):
            if time.monotonic() > deadline:
                raise Failure("the program did not end; the screen:\n%s" % show(self.screen()))
            time.sleep(0.02)
        status = int(open(path).read())
        if status != expected_status:
            raise Failure("exit status %d, not %d" % (status, expected_status))


class ConsoleWindow:
    """Wine's console window (wineconsole) on an Xvfb display of its own,
    where keys come from X (typed by xdotool) and no Unix terminal turns
    Ctrl-Z or Ctrl-\\ into a signal first. The display and the program are
    started here and stopped by their pids. The window needs a Wine prefix
    of its own, made once the display serves: the desktop process that
    wineboot leaves running with its server, started without a display,
    would give the window none."""

    def __init__(self, prefix):
        for tool in ("Xvfb", "xdotool", "wineconsole"):
            check(shutil.which(tool), "Wine's console window needs %s (Debian: xvfb, xdotool, "
                  "wine)" % tool)
        self.environment = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
        self.program = None
        self.prefix_made = False
        ready, announce = os.pipe()
        # Xvfb picks a free display and names it on the pipe once it serves.
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(announce), "-nolisten", "tcp",
                                        "-screen", "0", "1024x768x24"], pass_fds=(announce,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(announce)
        try:
            self.serve(ready)
        except BaseException:
            self.close()
            raise

    def serve(self, ready):
        """Waits for the display's number on `ready`, then makes the prefix."""
        try:
            number = b""
            deadline = time.monotonic() + DEADLINE
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                check(left > 0, "Xvfb named no display")
                if select.select([ready], [], [], left)[0]:
                    chunk = os.read(ready, 16)
                    check(chunk, "Xvfb ended before it served")
                    number += chunk
        finally:
            os.close(ready)
        self.environment["DISPLAY"] = ":" + number.decode().strip()
        make_prefix(self.environment)
        self.prefix_made = True

    def xdotool(self, *arguments):
        try:
            result = subprocess.run(["xdotool"] + list(arguments), env=self.environment,
                                    capture_output=True, text=True, timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure("xdotool %s took over %d s" % (" ".join(arguments), DEADLINE))
        check(result.returncode == 0, "xdotool %s: %s" % (" ".join(arguments), result.stderr))
        return result.stdout

    def run(self, program, *arguments):
        """Starts `program` in a console window and gives that window the
        keyboard's focus."""
        self.program = subprocess.Popen(["wineconsole", program] + list(arguments),
                                        env=self.environment, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        # --sync waits for the window; the timeout of xdotool() bounds it.
        window = self.xdotool("search", "--sync", "--onlyvisible", "--class",
                              "conhost.exe").split()[0]
        self.xdotool("windowfocus", "--sync", window)

    def keys(self, *names):
        self.xdotool("key", "--delay", "20", *names)

    def text(self, literal):
        self.xdotool("type", "--delay", "20", literal)

    def ended(self):
        """The program's exit status, once wineconsole has ended."""
        try:
            return self.program.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure("the program in the console window did not end")

    def close(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait(timeout=DEADLINE)
        if self.prefix_made:
            # -k ends this prefix's server, and with it what still runs there.
            subprocess.run(["wineserver", "-k"], env=self.environment, timeout=DEADLINE)
        if self.server.poll() is None:
            self.server.kill()
            self.server.wait(timeout=DEADLINE)


def started(pane, zudu, *arguments, environment=()):
    """zudu.exe started; the first prompt below the VER text. The terminal's
    own echo is off before anything shows: Wine turns it off only once the
    program waits for input, and a key typed before would show twice."""
    pane.start(zudu, *arguments, environment=environment)
    pane.wait_for(lambda s: s[1] == VER_ROWS[1], "VER's text")
    check("-echo" in pane.terminal_modes(), "the terminal echoes: %s" % pane.terminal_modes())
    prompt_ready(pane, [])


def prompt_ready(pane, rows_above):
    """Waits for a screen of VER's rows, then `rows_above`, then the prompt
    with the cursor behind it."""
    pane.wait_for_rows(VER_ROWS + rows_above + [PROMPT], "the prompt below VER's text")
    pane.wait_for_cursor(len(VER_ROWS) + len(rows_above), len(PROMPT))


# The tests.

def test_starts_below_the_version_and_ends_on_the_exit_code(pane, zudu):
    started(pane, zudu)
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)
    # The prompt row is erased; with no interpreter of Windows on the console
    # to write the line end before its prompt, zudu.exe writes it, and the
    # cursor stands at column 0 of the erased row.
    pane.wait_for_rows(VER_ROWS, "the prompt row erased")
    pane.wait_for_cursor(len(VER_ROWS), 0)


def test_the_first_and_last_picture_are_the_terminal_programs(pane, zudu):
    """Started below the shell's output, as the terminal program under WSL:
    the whole window cleared, the top row too; after the exit code the
    shell's next line stands on the erased prompt row, below VER's text."""
    pane.start(zudu, before="echo first; echo second", after="echo next")
    prompt_ready(pane, [])
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)
    pane.wait_for_rows(VER_ROWS + ["next"], "the shell's line on the erased prompt row")
    pane.wait_for_cursor(len(VER_ROWS) + 1, 0)


def guards_of(pane):
    """The pids of the guards (zudu-guard.exe) started in the pane. Wine
    starts a Windows program in a session of its own, but with the
    environment of the program that started it, which names the pane's tmux
    server in TMUX."""
    server = ("TMUX=%s," % pane.tmux("display-message", "-p", "#{socket_path}").strip()).encode()
    guards = []
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as command:
                words = command.read().split(b"\0")
            if not any(word.endswith(b"zudu-guard.exe") for word in words):
                continue
            with open("/proc/%s/environ" % entry, "rb") as environment:
                if any(variable.startswith(server) for variable in
                       environment.read().split(b"\0")):
                    guards.append(int(entry))
        except OSError:
            continue
    return guards


def wait_for_guards(pane, count):
    """Waits until `count` guards run in the pane: a process Wine starts
    names its program in its command line only once it has set out."""
    deadline = time.monotonic() + DEADLINE
    while len(guards_of(pane)) != count:
        if time.monotonic() > deadline:
            raise Failure("guards in the pane: %s, not %d" % (guards_of(pane), count))
        time.sleep(0.02)


def test_the_guard_runs_beside_the_decoy_and_goes_with_it(pane, zudu):
    started(pane, zudu)
    wait_for_guards(pane, 1)
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)
    wait_for_guards(pane, 0)


def test_the_guard_goes_with_a_lost_terminal(pane, zudu):
    """The pane closed under the decoy: Wine's console goes with the
    terminal, and the guard, which may find no console to answer it, ends
    all the same."""
    started(pane, zudu)
    wait_for_guards(pane, 1)
    guards = guards_of(pane)
    pane.stop()
    deadline = time.monotonic() + DEADLINE
    while any(os.path.exists("/proc/%d" % guard) for guard in guards):
        check(time.monotonic() < deadline, "the guard outlived its terminal: %s" % guards)
        time.sleep(0.02)


def own_prefix(pane):
    """The environment of a Wine prefix of the test's own, for a test whose
    taskkill ends every zudu.exe of its prefix, those of the tests beside
    it too. The test makes it (make_prefix) and stops its server."""
    pane.prefix = pane.path("prefix")
    return dict(os.environ, WINEPREFIX=pane.prefix, WINEDEBUG="-all")


def make_prefix(environment):
    """wineboot takes seconds, more on a busy machine: its own deadline."""
    subprocess.run(["wine", "wineboot", "-i"], env=environment, check=True, timeout=120,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def test_killed_it_still_gives_the_console_back(pane, zudu):
    """The README's advice, taskkill /F /IM zudu.exe, ends the decoy that
    Wine's cmd started, here on its blank screen with the cursor hidden. Its
    guard (another image, which the command does not name) shows the cursor
    again, and cmd reads its next line with echo, which zudu.exe never
    turned off. In a Wine prefix of its own, as the command ends every
    zudu.exe of the prefix."""
    environment = own_prefix(pane)
    try:
        make_prefix(environment)
        pane.start("cmd")
        cmd_prompt = "Z:" + pane.dir.replace("/", "\\") + ">"
        pane.wait_for(lambda s: cmd_prompt in s, "cmd's prompt")
        pane.text("Z:" + zudu.replace("/", "\\"))
        pane.keys("Enter")
        prompt_ready(pane, [])
        wait_for_guards(pane, 1)
        pane.keys("Escape")
        pane.wait_for(lambda s: not any(s), "a blank screen")
        pane.wait_for_hidden_cursor()
        killed = subprocess.run(["wine", "taskkill", "/F", "/IM", "zudu.exe"], env=environment,
                                capture_output=True, text=True, timeout=DEADLINE)
        check(killed.returncode == 0, "taskkill: %s %s" % (killed.stdout, killed.stderr))
        screen = pane.wait_for(lambda s: cmd_prompt in s, "cmd's prompt back")
        row = screen.index(cmd_prompt)
        wait_for_guards(pane, 0)
        pane.wait_for_cursor(row, len(cmd_prompt))
        # Echo on: the line shows as it is typed, before Enter.
        pane.text("echo back")
        pane.wait_for(lambda s: s[row] == cmd_prompt + "echo back", "the line echoed")
        pane.keys("Enter")
        pane.wait_for(lambda s: s[row + 1:row + 4] == ["back", "", cmd_prompt],
                      "the command's answer")
        pane.text("exit")
        pane.keys("Enter")
        pane.ended(0)
    finally:
        subprocess.run(["wineserver", "-k"], env=environment, timeout=DEADLINE)


def wait_for_title(pane, title):
    """Wine's console on a terminal hands the console's title on to the
    terminal, which tmux keeps as the pane's title."""
    deadline = time.monotonic() + DEADLINE
    while pane.tmux("display-message", "-p", "-t", "0", "#{pane_title}").rstrip("\n") != title:
        if time.monotonic() > deadline:
            raise Failure("the title is %r, not %r" % (
                pane.tmux("display-message", "-p", "-t", "0", "#{pane_title}"), title))
        time.sleep(0.02)


def test_the_title_is_cmds_own_at_its_prompt(pane, zudu):
    """Wine's cmd adds nothing to the title while a program runs, as
    Windows' does: TITLE gives it what Windows' cmd would show while zudu
    runs. The decoy shows the title without that suffix, and puts the title
    back at its end."""
    pane.start("cmd")
    cmd_prompt = "Z:" + pane.dir.replace("/", "\\") + ">"
    pane.wait_for(lambda s: cmd_prompt in s, "cmd's prompt")
    pane.text("title Command Prompt - zudu")
    pane.keys("Enter")
    wait_for_title(pane, "Command Prompt - zudu")
    pane.text("Z:" + zudu.replace("/", "\\"))
    pane.keys("Enter")
    prompt_ready(pane, [])
    wait_for_title(pane, "Command Prompt")
    pane.text("####")
    pane.keys("Enter")
    wait_for_title(pane, "Command Prompt - zudu")
    pane.wait_for(lambda s: s[2] == cmd_prompt, "cmd's prompt on the erased row")
    pane.text("exit")
    pane.keys("Enter")
    pane.ended(0)


def test_wines_console_window_keeps_ctrl_z_and_ctrl_backslash_as_keys(pane, zudu):
    """In a terminal, Wine cannot keep the terminal from turning Ctrl-Z and
    Ctrl-\\ into signals (Ctrl-Z stops zudu.exe, Ctrl-\\ ends it). Wine's
    console window gives them to the program as keys: a probe reads them
    through zudu.exe's console, as zudu.exe does (its line editor drops
    both). The probe says when the window has the keyboard: keys typed
    before are lost."""
    window = ConsoleWindow(pane.path("prefix"))
    try:
        probe = os.path.join(os.path.dirname(zudu), "tests", "windows", "key_probe.exe")
        seen = pane.path("keys")

        def probed():
            return open(seen).read().split() if os.path.exists(seen) else []

        def wait_for_probe(expected):
            deadline = time.monotonic() + DEADLINE
            while probed() != expected:
                check(time.monotonic() < deadline, "the probe read %s, not %s"
                      % (probed(), expected))
                time.sleep(0.02)

        window.run(probe, "Z:" + seen.replace("/", "\\"))
        wait_for_probe(["ready"])
        window.keys("ctrl+z", "ctrl+backslash", "Return")
        wait_for_probe(["ready", "26", "28", "13"])
        check(window.ended() == 0, "the probe failed")
    finally:
        window.close()


def test_typing_and_the_answers(pane, zudu):
    started(pane, zudu)
    pane.text("abc")
    pane.keys("BSpace")
    pane.text("d")
    pane.wait_for_rows(VER_ROWS + [PROMPT + "abd"], "the edited line")
    pane.wait_for_cursor(2, len(PROMPT) + 3)
    pane.keys("BSpace", "BSpace", "BSpace")
    pane.wait_for_cursor(2, len(PROMPT))
    answers = [
        ("dir", [" Volume in drive Z has no label", " Volume Serial Number is 1A91-657D",
                 " Directory of " + PROMPT, "File not found"]),
        ("cd ..", ["Invalid directory"]),
        ("a:", ["Invalid drive specification"]),
        ("format c:", ["Bad command or file name"]),
    ]
    rows = []
    for line, answer in answers:
        pane.text(line)
        pane.keys("Enter")
        rows += [PROMPT + line] + answer + [""]
        prompt_ready(pane, rows)
    pane.keys("Enter")
    prompt_ready(pane, rows + [PROMPT])


def test_the_last_row_scrolls(pane, zudu):
    """An answer and a new prompt on the window's last row scroll the window
    up; Wine's window starts at the top of its buffer, with no row above."""
    started(pane, zudu)
    rows = []
    # Empty lines, one prompt at a time, until the prompt stands on the last
    # row.
    while len(VER_ROWS) + len(rows) < ROWS - 1:
        pane.keys("Enter")
        rows.append(PROMPT)
        prompt_ready(pane, rows)
    rows += [PROMPT + "format c:", "Bad command or file name", "", PROMPT]
    pane.text("format c:")
    pane.keys("Enter")
    expected = (VER_ROWS + rows)[-ROWS:]
    pane.wait_for(lambda screen: screen == expected, "the answer scrolled up")
    pane.wait_for_cursor(ROWS - 1, len(PROMPT))
    pane.keys("Enter")
    expected = expected[1:] + [PROMPT]
    pane.wait_for(lambda screen: screen == expected, "the next prompt scrolled up")
    pane.wait_for_cursor(ROWS - 1, len(PROMPT))


def test_help_started_low_on_the_window(pane, zudu):
    """The help from a cursor low on the window scrolls it, every row of the
    help kept: the rows it shows from the top of the window."""
    def help_rows(screen):
        """The rows up to the help's last one, once that has come."""
        ends = [r for r in range(ROWS) if screen[r].startswith("   Comments/Suggestions")]
        return screen[:ends[0] + 1] if ends else None

    pane.start(zudu, "/?")
    pane.ended(0)
    from_top = help_rows(pane.wait_for(help_rows, "the help screen"))
    # Wine's cmd moves the cursor down before zudu.exe starts.
    low = ROWS - 5
    pane.start("cmd.exe", "/c",
               "&".join(["echo."] * low + ["Z:" + zudu.replace("/", "\\") + " /?"]))
    pane.ended(0)

    def scrolled(screen):
        shown = help_rows(screen)
        return shown is not None and shown[len(shown) - len(from_top):] == from_top and \
            not any(shown[:len(shown) - len(from_top)])
    pane.wait_for(scrolled, "the help started on row %d, scrolled up whole" % low)


def test_the_full_line(pane, zudu):
    # On the PC's 80 columns and on a wider window, which the console takes
    # as it is.
    for size in ((COLUMNS, ROWS), (100, 30)):
        pane.start(zudu, size=size)
        prompt_ready(pane, [])
        # The line holds 78 characters at most and stops two columns short
        # of the right edge; the keys past it sound the tone and are lost.
        room = min(78, pane.columns - 2 - len(PROMPT))
        pane.text("x" * (room + 5))
        pane.wait_for_rows(VER_ROWS + [PROMPT + "x" * room], "the full line")
        pane.wait_for_cursor(2, len(PROMPT) + room)
        pane.keys("BSpace")
        pane.text("y")
        pane.keys("Enter")
        prompt_ready(pane, [PROMPT + "x" * (room - 1) + "y", "Bad command or file name", ""])


def test_the_exit_code_fits_in_a_narrow_window(pane, zudu):
    """16 columns leave three behind the prompt, less than the exit code's
    four: the line starts at the start of the next row, and the exit code
    erases both rows; the line end written at the end leaves the cursor
    where the prompt stood."""
    pane.start(zudu, size=(16, ROWS))
    ver = ["", VER_ROWS[1][:16], VER_ROWS[1][16:]]
    pane.wait_for_rows(ver + [PROMPT], "the prompt below VER's text")
    pane.wait_for_cursor(len(ver) + 1, 0)
    pane.text("####")
    pane.wait_for_rows(ver + [PROMPT, "####"], "the exit code on the row below the prompt")
    pane.keys("Enter")
    pane.ended(0)
    pane.wait_for_rows(ver, "both rows erased")
    pane.wait_for_cursor(len(ver), 0)


def test_esc_blanks_and_a_key_wakes(pane, zudu):
    started(pane, zudu)
    pane.text("half a line")
    pane.keys("Escape")
    pane.wait_for(lambda s: not any(s), "a blank screen")
    pane.wait_for_hidden_cursor()
    pane.text("x")
    # Woken, the screen shows VER's text again and the prompt below it; the
    # waking key is swallowed.
    prompt_ready(pane, [])
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)


def test_ctrl_c_does_nothing(pane, zudu):
    started(pane, zudu)
    pane.text("ab")
    pane.keys("C-c")
    pane.text("c")
    pane.wait_for_rows(VER_ROWS + [PROMPT + "abc"], "typing after Ctrl-C")
    pane.keys("Enter")
    prompt_ready(pane, [PROMPT + "abc", "Bad command or file name", ""])


def test_an_interpreter_that_cannot_start_shows_nothing(pane, zudu):
    # Wine takes COMSPEC from its registry, not from Unix: cmd.exe sets it.
    pane.start("cmd.exe", "/c", "set COMSPEC=C:\\nowhere\\cmd.exe&&Z:" + zudu.replace("/", "\\"))
    # No version text: the prompt at the top of the cleared window.
    pane.wait_for_rows([PROMPT], "the prompt alone")
    pane.wait_for_cursor(0, len(PROMPT))
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)


def test_exit_code_from_the_environment(pane, zudu):
    started(pane, zudu, environment=["ZUDU_EXIT_CODE=ab1!"])
    pane.text("####")
    pane.keys("Enter")
    prompt_ready(pane, [PROMPT + "####", "Bad command or file name", ""])
    pane.text("ab1!")
    pane.keys("Enter")
    pane.ended(0)


def test_an_exit_code_that_cannot_be_typed_is_refused(pane, zudu):
    pane.start(zudu, environment=["ZUDU_EXIT_CODE=toolong"])
    pane.ended(2)
    pane.wait_for(lambda s: s[0] == "zudu: ZUDU_EXIT_CODE must be 4 printable ASCII characters, "
                  "no trailing space" and not any(s[1:]), "the refusal")


def windows_path(path):
    """A Unix path as Wine's drive Z: names it."""
    return "Z:" + path.replace("/", "\\")


def log_records(path):
    """The records of the log, each ending in CR LF, as (WHERE, "event text")."""
    with open(path, "rb") as log:
        lines = log.read().decode().splitlines(keepends=True)
    records = []
    for line in lines:
        match = re.fullmatch(r"\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} (pid\d+) (.*)\r\n", line)
        check(match is not None, "not a record of the log: %r" % line)
        records.append(match.groups())
    return records


def test_the_log_records_what_was_tried(pane, zudu):
    log = pane.path("zudu.log")
    started(pane, zudu, environment=["ZUDU_LOG=" + windows_path(log)])
    pane.text("dir")
    pane.keys("Enter")
    prompt_ready(pane, [PROMPT + "dir", " Volume in drive Z has no label",
                        " Volume Serial Number is 1A91-657D", " Directory of " + PROMPT,
                        "File not found", ""])
    pane.keys("Escape")
    pane.wait_for(lambda s: not any(s), "a blank screen")
    pane.text("x")
    prompt_ready(pane, [])
    pane.text("####")
    pane.keys("Enter")
    pane.ended(0)
    records = log_records(log)
    check(len({where for where, _ in records}) == 1, "one decoy, several names: %r" % records)
    check([event for _, event in records] ==
          ["start " + PROMPT, "typed dir", "blank", "wake", "end code"], "the log: %r" % records)


def test_a_log_that_cannot_be_written_is_said_after_the_end(pane, zudu):
    started(pane, zudu, environment=["ZUDU_LOG=Z:\\dev\\full"])
    pane.text("####")
    pane.keys("Enter")
    pane.ended(3)
    pane.wait_for(lambda s: any(row.startswith("zudu: 2 log records could not be written to "
                                               "Z:\\dev\\full: ") for row in s),
                  "the line that says so")


def test_a_log_that_cannot_be_opened_is_refused(pane, zudu):
    path = windows_path(pane.path("missing")) + "\\zudu.log"
    pane.start(zudu, environment=["ZUDU_LOG=" + path])
    pane.ended(2)
    prefix = "zudu: cannot open the log %s: " % path
    screen = pane.wait_for(lambda s: any(s), "the refusal")
    text = "".join(screen)
    check(text.startswith(prefix) and len(text) > len(prefix), "the refusal:\n%s" % show(screen))


def processes_of(program):
    """The pids of the processes that run `program`, a Windows path (Wine's
    processes show their Windows command line)."""
    pids = []
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                if cmdline.read().split(b"\0")[0] == program.encode():
                    pids.append(int(entry))
        except (OSError, ValueError):
            pass
    return pids


def test_taskkill_ends_the_interpreter_of_ver_too(pane, zudu):
    """A slow interpreter for VER that started a process of its own (the unit
    tests' sleeper, copied under this test's own folder), then the README's
    taskkill: neither outlives the decoy."""
    sleeper = pane.path("sleeper.exe")
    shutil.copy(os.path.join(os.path.dirname(zudu), "tests", "windows", "windows_tests.exe"),
                sleeper)
    said = pane.path("sleeper-child")
    environment = own_prefix(pane)
    try:
        make_prefix(environment)
        taskkill_ends_the_interpreter(pane, zudu, sleeper, said, environment)
    finally:
        subprocess.run(["wineserver", "-k"], env=environment, timeout=DEADLINE)


def taskkill_ends_the_interpreter(pane, zudu, sleeper, said, environment):
    pane.start("cmd.exe", "/c", "set COMSPEC=%s&&set ZUDU_TEST_SLEEPER=%s&&%s"
               % (windows_path(sleeper), windows_path(said), windows_path(zudu)))
    deadline = time.monotonic() + DEADLINE
    while not os.path.exists(said):
        check(time.monotonic() < deadline, "the interpreter never started its child")
        time.sleep(0.02)
    started_at = time.monotonic()
    program = windows_path(sleeper)
    check(len(processes_of(program)) == 2, "the sleepers: %r" % processes_of(program))
    killed = subprocess.run(["wine", "taskkill", "/F", "/IM", "zudu.exe"], capture_output=True,
                            env=environment)
    check(killed.returncode == 0, "taskkill: %r" % killed)
    # Past its ten seconds the decoy would have ended the interpreter itself.
    check(time.monotonic() - started_at < 10, "taskkill came too late to tell")
    deadline = time.monotonic() + DEADLINE
    while processes_of(program):
        if time.monotonic() > deadline:
            survivors = processes_of(program)
            for pid in survivors:
                os.kill(pid, signal.SIGKILL)
            raise Failure("the interpreter outlived the decoy: %r" % survivors)
        time.sleep(0.02)


def test_help_screen(pane, zudu):
    pane.start(zudu, "/?")
    pane.ended(0)
    screen = pane.wait_for(lambda s: any(r.startswith("   ZUDU") for r in s), "the help screen")
    check("   Commands:  To start type: ZUDU <Enter>   To end: #### <Enter>" in screen,
          "the commands row:\n%s" % show(screen))


def test_own_options(pane, zudu):
    pane.start(zudu, "--version")
    pane.ended(0)
    pane.wait_for(lambda s: s[0] == "zudu 1.2.0", "the version")


def test_without_a_console(pane, zudu):
    """Started with pipes for its standard handles (no terminal, so Wine
    gives it no console): the help as plain lines, the usage, and a refusal
    of the decoy itself."""
    environment = dict(os.environ, WINEPREFIX=pane.prefix, WINEDEBUG="-all")

    def run(*arguments):
        return subprocess.run(["wine", zudu] + list(arguments), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, env=environment,
                              timeout=DEADLINE)

    help_screen = run("/?")
    check(help_screen.returncode == 0, "/? ended with %d" % help_screen.returncode)
    lines = help_screen.stdout.splitlines()
    check("   Commands:  To start type: ZUDU <Enter>   To end: #### <Enter>" in lines,
          "the help as lines:\n%s" % help_screen.stdout)
    usage = run("--help")
    check(usage.returncode == 0 and usage.stdout.startswith("Usage:\n  zudu "),
          "the usage: %r" % usage.stdout)
    check("taskkill /F /IM zudu.exe" in usage.stdout, "the usage's way out: %r" % usage.stdout)
    decoy = run()
    check(decoy.returncode == 2, "without a console the decoy ended with %d" % decoy.returncode)
    check(decoy.stderr == "zudu: standard input and standard output must be a console\n",
          "the refusal: %r" % decoy.stderr)
    check(decoy.stdout == "", "output without a console: %r" % decoy.stdout)


def test_console_unit_tests_in_a_console(pane, zudu):
    """The console's unit tests need a console, which Wine gives only a
    program started from a terminal."""
    tests = os.path.join(os.path.dirname(os.path.abspath(zudu)),
                         "tests", "windows", "windows_console_tests.exe")
    output = pane.path("output.xml")
    pane.start(tests, "--gtest_output=xml:Z:" + output.replace("/", "\\"))
    try:
        pane.ended(0)
    except Failure:
        if os.path.exists(output):
            sys.stdout.write(open(output).read())
        raise
    # The count, so that a run of none is seen.
    summary = [line for line in open(output) if line.startswith("<testsuites")]
    print(summary[0].strip() if summary else "no summary in " + output)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zudu", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()
    tests = {name: function for name, function in globals().items() if name.startswith("test_")}
    failed = 0
    for name in args.tests or sorted(tests):
        started_at = time.monotonic()
        pane = Pane(os.path.abspath(args.prefix))
        try:
            tests[name](pane, os.path.abspath(args.zudu))
            print("PASS %s (%.1f s)" % (name, time.monotonic() - started_at))
        except Failure as failure:
            failed += 1
            print("FAIL %s: %s" % (name, failure))
        finally:
            pane.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
