#!/usr/bin/env python3
"""zudu end to end on the Linux console: Debian's own kernel booted under
QEMU into its VGA text console, zudu started from a login shell on tty1 as a
person at the PC would start it, typed at through the emulated keyboard, its
screen read from the VGA's text buffer and its tone recorded from the PC
speaker.

A group of scenarios runs on one machine, one after the other on tty1: each
clears the screen with the shell's `clear`, types its command line and its
keys, and compares whole screens, the cursor, the tones and zudu's exit
status. Before each burst of keys the script waits until zudu sleeps in its
wait for input (asked through the machine's control shell): keys typed
before would be discarded as typed ahead. A scenario that fails costs the
machine: the rest of the group runs on a fresh one.

    linux_console_scenarios.py --list
    linux_console_scenarios.py --run GROUP --zudu build/zudu --probe console_blanked
                               [--only NAME ...]
"""

import argparse
import os
import re
import sys
import time

# The modules imported from the source tree leave no bytecode in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import linux_pc  # noqa: E402
from linux_pc import COLUMNS, ROWS, SHELL_PROMPT, Failure, LinuxPc, keys_of, sound  # noqa: E402

SKIPPED = 77
BOOT_S = 60
STEP_S = 15
# A lone Esc, and nothing changing, are told apart from a slow machine by
# the screen staying as it is for this long.
QUIET_S = 0.5
# The kernel's own blanking, where a group has it: seconds without a key.
BLANK_AFTER_S = 2

PROMPT = "C:\\GAMES>"
# The line stops two columns short of the right edge.
ROOM = COLUMNS - 2 - len(PROMPT)

# The full-line tone: 875 Hz within 2%, two ticks of the PC's clock asked
# (109.9 ms), which the kernel plays to its next 4 ms tick and QEMU's
# recording gives within a few ms either way (112 to 116 ms measured); one
# tick at the least.
TONE_HZ = (875 * 0.98, 875 * 1.02)
TONE_S = (0.050, 0.125)

ENTER = [["ret"]]
ESC = [["esc"]]
BACKSPACE = [["backspace"]]


def line(text):
    return keys_of(text) + ENTER


LISTING = [" Volume in drive C has no label", " Volume Serial Number is 1A91-657D",
           " Directory of " + PROMPT, "File not found"]
ANSWERS = [
    ("dir", LISTING),
    ("cd x", ["Invalid directory"]),
    ("a:", ["Invalid drive specification"]),
    ("format c:", ["Bad command or file name"]),
]

# The Linux console's own keys, each one key the line editor ignores: its
# function keys (F1 to F5 are ESC [ [ A to E), the cursor block, Alt with a
# letter (ESC and the letter) and the keypad with NumLock off (the cursor
# keys again, and ESC [ G for its 5).
IGNORED_KEYS = (
    [("F%d" % n, [["f%d" % n]]) for n in range(1, 13)] +
    [(name, [[name]]) for name in ("up", "down", "left", "right", "home", "end", "insert",
                                   "delete", "pgup", "pgdn")] +
    [("Alt-x", [["alt", "x"]]), ("Alt-q", [["alt", "q"]])] +
    [("keypad %s" % key, [["kp_" + key]]) for key in "0123456789"] +
    [("keypad .", [["kp_decimal"]])])

# Keys that type a character on a PC, as the console's default keymap has
# them: the keypad's digits with NumLock on and its operators, and AltGr
# with a key that has a character for it.
TYPING_KEYS = (
    [("keypad " + key, [["kp_" + key]], key) for key in "0123456789"] +
    [("keypad /", [["kp_divide"]], "/"), ("keypad *", [["kp_multiply"]], "*"),
     ("keypad -", [["kp_subtract"]], "-"), ("keypad +", [["kp_add"]], "+"),
     ("keypad .", [["kp_decimal"]], "."),
     ("AltGr-2", [["alt_r", "2"]], "@"), ("AltGr-8", [["alt_r", "8"]], "["),
     ("AltGr-9", [["alt_r", "9"]], "]"), ("AltGr-minus", [["alt_r", "minus"]], "\\")])


def expected_screen(rows):
    return [row.ljust(COLUMNS) for row in rows] + [" " * COLUMNS] * (ROWS - len(rows))


def differences(got, rows):
    expected = expected_screen(rows)
    return ["row %2d: got      |%s|\n        expected |%s|" % (r, got[r].rstrip(),
                                                              expected[r].rstrip())
            for r in range(ROWS) if got[r] != expected[r]]


class Console:
    """tty1 of one machine, as the scenarios type at it and read it."""

    def __init__(self, pc, blanking):
        self.pc = pc
        self.blanking = blanking
        self.tones = []

    def deadline(self, seconds=STEP_S):
        return time.monotonic() + seconds

    # The shell and zudu.

    def fresh(self):
        """The shell's prompt alone on row 0 of a cleared screen."""
        self.pc.press(*line("clear"))
        self.screen([SHELL_PROMPT], (0, len(SHELL_PROMPT)), "a cleared screen")

    def start(self, command="zudu", rows=(PROMPT,)):
        """Types `command` at the shell's prompt on row 0; zudu's first
        prompt replaces the command row."""
        self.pc.check("rm -f /run/zudu.status", self.deadline())
        self.pc.press(*line(command))
        self.screen(list(rows), (len(rows) - 1, len(rows[-1])), "zudu's first prompt")

    def until(self, command, what):
        """Waits until `command` succeeds in the machine's control shell."""
        deadline = self.deadline()
        while not self.pc.succeeds(command, deadline):
            if time.monotonic() > deadline:
                raise Failure("timed out waiting for %s:\n%s" % (what, self.pc.screen().shown()))
            time.sleep(linux_pc.POLL_S)

    def asleep(self):
        """Waits until zudu sleeps in its wait for input."""
        self.until("zudu_sleeps", "zudu to wait for input")

    def keys(self, presses):
        self.asleep()
        self.pc.press(*presses)

    def status(self):
        """zudu's exit status, once it has ended."""
        deadline = self.deadline()
        while True:
            output, found = self.pc.run("zudu_status", deadline)
            status = re.search(r"^status (\d+)$", output, re.M)
            if found == 0 and status:
                return int(status.group(1))
            if time.monotonic() > deadline:
                raise Failure("zudu did not end:\n" + self.pc.screen().shown())
            time.sleep(linux_pc.POLL_S)

    def ended(self, status=0):
        got = self.status()
        if got != status:
            raise Failure("exit status %d, expected %d" % (got, status))

    # The screen.

    def kernel_blanked(self):
        return self.pc.succeeds("console-blanked", self.deadline())

    def screen(self, rows, cursor, what):
        """Waits for the whole screen to be `rows` from row 0 (the rest
        blank), with the cursor at `cursor` and shown, or for a blank screen
        without a cursor when `cursor` is None. Where the kernel blanks the
        console by itself, it hides the cursor: Shift, which sends the
        program nothing, wakes it."""
        def matches(screen):
            if screen.stripped() != [row.rstrip() for row in expected_screen(rows)]:
                return False
            if cursor is None:
                return screen.cursor_hidden
            if screen.cursor_hidden and self.blanking and self.kernel_blanked():
                self.pc.press(["shift"])
                return False
            return screen.cursor == cursor and not screen.cursor_hidden
        try:
            screen = self.pc.wait(matches, what, self.deadline())
        except Failure as failure:
            got = self.pc.screen()
            raise Failure("%s\n%s\ncursor at %s, expected %s" % (
                failure, "\n".join(differences(got.rows, rows)), got.cursor,
                cursor or "hidden")) from None
        if screen.attributes != {0x07}:
            raise Failure("attributes other than 07h on %s: %s" % (what,
                                                                 sorted(screen.attributes)))
        return screen

    def kernel_blanks(self, what):
        """Waits, the kernel's blanking time and a deadline, for the kernel
        to blank its console."""
        deadline = self.deadline(BLANK_AFTER_S + STEP_S)
        while not self.kernel_blanked():
            if time.monotonic() > deadline:
                raise Failure("the kernel did not blank its console %s" % what)
            time.sleep(0.1)

    def stays(self, what):
        """The screen, its attributes and the cursor do not change for a
        while: no pointer is drawn either (gpm's inverts a cell's colours)."""
        before = self.pc.screen()
        deadline = time.monotonic() + QUIET_S
        while time.monotonic() < deadline:
            now = self.pc.screen()
            if (now.rows, now.attributes, now.cursor, now.cursor_hidden) != (
                    before.rows, before.attributes, before.cursor, before.cursor_hidden):
                raise Failure("%s changed the screen (attributes %s):\n%s"
                              % (what, sorted(now.attributes), now.shown()))
            time.sleep(0.05)

    # The speaker.

    def recorded(self, action, what):
        """What the speaker plays for `action()`, recorded until it falls
        silent: QEMU's recording grows while the speaker sounds, only then."""
        recording = self.pc.start_recording()
        try:
            action()
            deadline = self.deadline()
            size = os.path.getsize(recording)
            while os.path.getsize(recording) == size:
                if time.monotonic() > deadline:
                    raise Failure("no tone for %s" % what)
                time.sleep(0.01)
            # Over once the recording has stopped growing for longer than a
            # tone lasts.
            while True:
                size = os.path.getsize(recording)
                time.sleep(0.2)
                if os.path.getsize(recording) == size:
                    break
                if time.monotonic() > deadline:
                    raise Failure("the speaker never fell silent after %s" % what)
        finally:
            self.pc.stop_recording()
        found = sound(recording)
        if found is None:
            raise Failure("a silent recording for %s" % what)
        return found

    def warm_up(self):
        """QEMU draws out the first tone a machine plays by some 20 ms: the
        console's own bell plays it before the scenarios."""
        self.recorded(lambda: self.pc.check("printf '\\a' > /dev/tty1", self.deadline()),
                      "the console's bell")

    def tone(self, presses, what, pitch=TONE_HZ, lasting=TONE_S):
        """Types `presses` and checks that the speaker plays one tone for
        them, the full line's unless `pitch` and `lasting` say otherwise."""
        self.asleep()
        frequency, length = self.recorded(lambda: self.pc.press(*presses), what)
        self.tones.append("%.0f Hz %.0f ms" % (frequency, length * 1000))
        if not (pitch[0] <= frequency <= pitch[1] and lasting[0] <= length <= lasting[1]):
            raise Failure("for %s, a tone of %.0f Hz for %.0f ms, expected %.0f to %.0f Hz for "
                          "%.0f to %.0f ms" % (what, frequency, length * 1000, pitch[0],
                                               pitch[1], lasting[0] * 1000, lasting[1] * 1000))

    def silent(self, presses, what):
        """Types `presses` and checks that the speaker stays silent while
        zudu takes them."""
        self.asleep()
        recording = self.pc.start_recording()
        self.pc.press(*presses)
        self.stays(what)
        self.pc.stop_recording()
        found = sound(recording)
        if found is not None:
            raise Failure("the speaker sounded for %s: %.0f Hz for %.0f ms"
                          % (what, found[0], found[1] * 1000))


# The scenarios of the console group.

def startup_and_the_exit_code(console):
    """zudu's first prompt replaces the command row; an empty line gives the
    next prompt below; the exit code erases that row and the shell's own
    prompt comes back on it."""
    console.fresh()
    console.start()
    console.keys(ENTER)
    console.screen([PROMPT, PROMPT], (1, len(PROMPT)), "the prompt below")
    console.keys(line("####"))
    console.ended(0)
    console.screen([PROMPT, SHELL_PROMPT], (1, len(SHELL_PROMPT)), "the shell's prompt")


def the_answers(console):
    console.fresh()
    console.start()
    rows = [PROMPT]
    for typed, answer in ANSWERS:
        console.keys(line(typed))
        rows = rows[:-1] + [PROMPT + typed] + answer + ["", PROMPT]
        console.screen(rows, (len(rows) - 1, len(PROMPT)), "the answer to %r" % typed)
    console.keys(line("####"))
    console.ended(0)


def the_full_line_sounds_the_speaker(console):
    """The line holds ROOM characters; one more only sounds the tone, from
    the PC speaker, and the line stays as it is; Backspace and Enter still
    work."""
    console.fresh()
    console.start()
    console.keys(keys_of("a" * ROOM))
    full = [PROMPT + "a" * ROOM]
    console.screen(full, (0, COLUMNS - 2), "a full line")
    console.tone(keys_of("b"), "a key on the full line")
    console.screen(full, (0, COLUMNS - 2), "the full line after the tone")
    console.keys(BACKSPACE + keys_of("c"))
    full = [PROMPT + "a" * (ROOM - 1) + "c"]
    console.screen(full, (0, COLUMNS - 2), "the line full again")
    console.tone(keys_of("d"), "a key on the line full again")
    console.keys(ENTER)
    console.screen(full + ["Bad command or file name", "", PROMPT], (3, len(PROMPT)),
                   "the answer to the full line")
    console.keys(line("####"))
    console.ended(0)


# The console's own bell: 750 Hz for an eighth of a second (31 of the
# kernel's 4 ms ticks).
BELL_HZ = (750 * 0.98, 750 * 1.02)
BELL_S = (0.100, 0.150)


def a_console_not_its_own_rings_the_bell(console):
    """On a console that is not its controlling terminal the kernel refuses
    KDMKTONE to all but root: zudu, run there as nobody, writes BEL, and
    the console plays its own bell for the full line."""
    console.pc.check("chvt 2", console.deadline())
    try:
        console.pc.check("(cd / && /usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups "
                         "env -i TERM=linux /usr/games/zudu < /dev/tty2 > /dev/tty2 2>&1 &)",
                         console.deadline())
        prompt = "C:\\>"
        console.screen([prompt], (0, len(prompt)), "the decoy on tty2")
        room = COLUMNS - 2 - len(prompt)
        console.keys(keys_of("a" * room))
        console.screen([prompt + "a" * room], (0, COLUMNS - 2), "a full line on tty2")
        console.tone(keys_of("b"), "a key on the full line of tty2", BELL_HZ, BELL_S)
        console.keys(BACKSPACE * room + line("####"))
        console.until("! zudu_pid > /dev/null", "zudu's end on tty2")
    finally:
        console.pc.check("chvt 1", console.deadline())


def the_exit_code_from_the_environment(console):
    console.fresh()
    console.start("ZUDU_EXIT_CODE=Zu1! zudu")
    console.keys(line("####"))
    console.screen([PROMPT + "####", "Bad command or file name", "", PROMPT], (3, len(PROMPT)),
                   "the default code refused")
    console.keys(line("Zu1!   "))
    console.ended(0)


def the_consoles_own_keys_are_ignored(console):
    """Each of the console's own keys, typed between two letters, leaves
    only the letters on the line; on a full line each one sounds the tone
    once and changes nothing."""
    console.fresh()
    console.start()
    letters = "abcdefghijklmnopqrstuvwxyz" * 2
    typed = ""
    for number, (name, presses) in enumerate(IGNORED_KEYS):
        typed += letters[number]
        console.keys(presses + keys_of(letters[number]))
        console.screen([PROMPT + typed], (0, len(PROMPT) + len(typed)),
                       "the letter typed after %s" % name)
    console.keys(keys_of("z" * (ROOM - len(typed))))
    full = [PROMPT + typed + "z" * (ROOM - len(typed))]
    console.screen(full, (0, COLUMNS - 2), "a full line")
    for name, presses in IGNORED_KEYS:
        console.tone(presses, "%s on a full line" % name)
        console.screen(full, (0, COLUMNS - 2), "the full line after %s" % name)
    console.keys(ENTER)
    console.keys(line("####"))
    console.ended(0)


def keys_that_type_a_character(console):
    """The keypad with NumLock on, its operators and its Enter, and AltGr
    with a key of the keymap type as on a PC."""
    console.fresh()
    console.start()
    console.pc.press(["num_lock"])
    typed = ""
    try:
        for name, presses, character in TYPING_KEYS:
            typed += character
            console.keys(presses)
            console.screen([PROMPT + typed], (0, len(PROMPT) + len(typed)), name)
        console.keys([["kp_enter"]])
        console.screen([PROMPT + typed, "Bad command or file name", "", PROMPT],
                       (3, len(PROMPT)), "keypad Enter ending the line")
    finally:
        console.pc.press(["num_lock"])
    console.keys(line("####"))
    console.ended(0)


def esc_blanks_and_a_key_wakes(console):
    """Esc in a half-typed line blanks all 2,000 cells and hides the cursor;
    a key wakes it and is swallowed; the prompt comes back on row 1."""
    console.fresh()
    console.start()
    console.keys(keys_of("half a line") + ESC)
    console.screen([], None, "the blank screen")
    console.stays("waiting on the blank screen")
    console.keys(keys_of("x"))
    console.screen(["", PROMPT], (1, len(PROMPT)), "the prompt on row 1 after waking")
    console.keys(line("####"))
    console.ended(0)


def the_kernels_blanking_neither_wakes_nor_corrupts(console):
    """The kernel blanks its console after its consoleblank seconds without
    a key: over a half-typed line, and over the decoy's own blank screen.
    Its blanking brings zudu no key, and when a key wakes it the screen is
    as zudu left it; Shift wakes only the kernel's, a letter both."""
    console.fresh()
    console.start()
    console.keys(keys_of("dir"))
    console.screen([PROMPT + "dir"], (0, len(PROMPT) + 3), "the half-typed line")
    console.kernel_blanks("over the half-typed line")
    console.screen([PROMPT + "dir"], None, "the half-typed line blanked by the kernel")
    console.pc.press(["shift"])
    console.screen([PROMPT + "dir"], (0, len(PROMPT) + 3), "the line after the kernel's blanking")
    console.keys(ESC)
    console.screen([], None, "the decoy's blank screen")
    console.kernel_blanks("over the decoy's blank screen")
    console.stays("the kernel's blanking")
    console.pc.press(["shift"])
    console.stays("the end of the kernel's blanking")
    console.kernel_blanks("again over the decoy's blank screen")
    console.keys(keys_of("x"))
    console.screen(["", PROMPT], (1, len(PROMPT)), "the prompt on row 1 after waking")
    console.keys(line("####"))
    console.ended(0)


# gpm turns the PS/2 mouse's counts into cells: 10 a column, 20 a row, with
# no acceleration (-a 1): QEMU merges moves that come faster than the
# kernel reads them, and gpm would multiply a merged one.
COLUMN_COUNTS = 10
ROW_COUNTS = 20


def move(console, columns=0, rows=0):
    """Moves the mouse by whole cells, one cell a move."""
    for _ in range(abs(columns)):
        console.pc.move_mouse(COLUMN_COUNTS if columns > 0 else -COLUMN_COUNTS, 0)
    for _ in range(abs(rows)):
        console.pc.move_mouse(0, ROW_COUNTS if rows > 0 else -ROW_COUNTS)


def blank_and_wake_by(console, name, near, far, prompt=PROMPT, blanked=None):
    """Esc at the prompt on row 1; `near()` must leave the blank screen
    blank, with no pointer drawn on it, and `far()` wake it; `blanked()`
    runs first once the screen is blank."""
    console.keys(ESC)
    console.screen([], None, "the blank screen (%s)" % name)
    if blanked:
        blanked()
    if near:
        near()
        console.stays("%s within the wake distance" % name)
    far()
    console.screen(["", prompt], (1, len(prompt)), "waking by %s" % name)


def the_mouse_without_gpm(console):
    """Without gpm the console tells zudu nothing of the mouse: a long move
    and a click leave the blank screen blank."""
    console.fresh()
    console.start()
    console.keys(ESC)
    console.screen([], None, "the blank screen")
    move(console, columns=20, rows=3)
    console.pc.click()
    console.stays("the mouse without gpm")
    console.keys(keys_of("x"))
    console.screen(["", PROMPT], (1, len(PROMPT)), "waking by a key")
    console.keys(line("####"))
    console.ended(0)


def start_gpm(console):
    """gpm on the PS/2 mouse, once it takes connections. In the foreground
    (-D), so that its log says when it serves a program."""
    console.pc.check("(gpm -D -m /dev/input/mice -t imps2 -a 1 > /run/gpm.log 2>&1 &)",
                     console.deadline())
    console.until("[ -S /dev/gpmctl ]", "gpm's socket")


def gpm_serves_zudu(console):
    """Waits until gpm has taken zudu's connection: an event before that
    goes to no program."""
    console.until("grep -q \"Pid $(zudu_pid), vc\" /run/gpm.log", "gpm to serve zudu")


def stop_gpm(console):
    console.pc.check("kill $(pidof gpm)", console.deadline())
    console.until("! pidof gpm > /dev/null", "gpm's end")


def the_mouse_through_gpm(console):
    """With gpm, the mouse wakes the blank console past three columns or one
    row, or by a click, and gpm draws no pointer on the blank screen."""
    start_gpm(console)
    console.fresh()
    console.start()
    gpm_serves_zudu(console)
    # The pointer's first move tells zudu where it is.
    move(console, columns=1)
    console.keys(ENTER)
    console.screen([PROMPT, PROMPT], (1, len(PROMPT)), "the prompt on row 1")
    cases = [
        ("columns", lambda: move(console, columns=3), lambda: move(console, columns=1)),
        ("rows", lambda: move(console, rows=1), lambda: move(console, rows=1)),
        ("leftwards", lambda: move(console, columns=-3), lambda: move(console, columns=-1)),
        ("a left click", None, lambda: console.pc.click("left")),
        ("a right click", None, lambda: console.pc.click("right")),
        ("a middle click", None, lambda: console.pc.click("middle")),
    ]
    try:
        for name, near, far in cases:
            blank_and_wake_by(console, name, near, far)
        console.keys(line("####"))
        console.ended(0)
    finally:
        stop_gpm(console)


def gpm_started_after_zudu(console):
    """A decoy started before gpm (before the login prompt, as the system
    boots) takes gpm's mouse from the next blanking on."""
    console.fresh()
    console.start()
    start_gpm(console)
    try:
        # The blanker's first look at the mouse finds gpm.
        blank_and_wake_by(console, "a click once gpm runs", None, lambda: console.pc.click(),
                          blanked=lambda: gpm_serves_zudu(console))
        console.keys(line("####"))
        console.ended(0)
    finally:
        stop_gpm(console)


# The drop-in that puts the decoy before tty1's login prompt.
DROP_IN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                       "systemd", "getty@tty1.service.d", "zudu.conf")


def drop_in_settings():
    """The drop-in's ExecStartPre command lines, in order, as systemd runs
    them (the leading "-" only says a failure is ignored; %I is the
    console's name), and its EnvironmentFile."""
    commands, environment = [], None
    with open(DROP_IN) as f:
        for text in f:
            name, _, value = text.strip().partition("=")
            if name == "ExecStartPre":
                commands.append(value.lstrip("-").replace("%I", "tty1"))
            elif name == "EnvironmentFile":
                environment = value.lstrip("-")
    return commands, environment


# The users the decoy runs as: nobody, as the drop-in has it, and a user of
# its own, as the README has it for the mouse.
NOBODY = 65534
DECOY_USER = 999


def tty1_as_the_drop_in_has_it(console, exit_code, changes=()):
    """tty1 as systemd's getty@tty1 runs it with the drop-in (its text with
    `changes` made, pairs of old and new): the console cleared, each of the
    drop-in's commands on it in a session of its own with the exit code
    file's settings and TERM=linux from /, then busybox's getty; the lot
    again after every logout. True when tty1 ran them already: the new
    commands take over after the next logout."""
    commands, environment = drop_in_settings()
    for old, new in changes:
        commands = [command.replace(old, new) for command in commands]
    console.pc.check("mkdir -p %s && umask 077 && echo ZUDU_EXIT_CODE=%s > %s"
                     % (os.path.dirname(environment), exit_code, environment), console.deadline())
    console.pc.check("echo \"guest:$(mkpasswd -m sha512 secret):19000:0:99999:7:::\" > /etc/shadow"
                     " && chmod 600 /etc/shadow", console.deadline())
    script = ["cd /", "printf '\\033[H\\033[2J' > /dev/tty1"] + [
        "env -i TERM=linux PATH=/usr/bin:/bin:/usr/sbin:/sbin sh -c "
        "'set -a; . %s; set +a; exec setsid -c \"$@\"' - %s < /dev/tty1 > /dev/tty1 2>&1"
        % (environment, command) for command in commands] + ["setsid getty 0 tty1"]
    console.pc.check("printf '%%s\\n' %s > /run/tty1.sh" % " ".join(
        "'%s'" % line.replace("'", "'\\''") for line in script), console.deadline())
    return console.pc.succeeds(
        "[ -e /run/tty1.loop ] || { touch /run/tty1.loop; "
        "(while :; do sh /run/tty1.sh; done) < /dev/null > /dev/null 2>&1 & false; }",
        console.deadline())


DECOY_PROMPT = "C:\\>"


def login_prompt(screen):
    return any(row.rstrip().endswith("login:") for row in screen.rows)


def the_decoy_stands(console, what, uid):
    """The decoy's first prompt alone on the cleared console, zudu running
    as `uid`."""
    console.screen([DECOY_PROMPT], (0, len(DECOY_PROMPT)), what)
    found = console.pc.check("grep ^Uid: /proc/$(zudu_pid)/status", console.deadline()).split()
    if found[1:] != [str(uid)] * 4:
        raise Failure("the decoy runs as %s, not %d" % (found[1:], uid))


def through_the_decoy(console, code, started=True):
    """The exit code typed at the decoy leads to the login prompt. Typed
    only once the decoy shows its prompt: it waits for input while it starts
    too, and then discards what was typed."""
    if not started:
        console.screen([DECOY_PROMPT], (0, len(DECOY_PROMPT)), "the decoy")
    console.keys(line(code))
    console.pc.wait(login_prompt, "the login prompt after the exit code", console.deadline())


def on_to_the_new_commands(console):
    """Through to the next logout from whatever tty1 shows, the decoy or the
    login prompt after it: the new commands run from then on."""
    decoy = [DECOY_PROMPT] + [""] * (ROWS - 1)
    screen = console.pc.wait(lambda screen: login_prompt(screen) or screen.stripped() == decoy,
                             "the decoy or the login prompt", console.deadline())
    if not login_prompt(screen):
        through_the_decoy(console, "Zu1!", started=False)
    log_in_and_out(console)


def log_in_and_out(console):
    """guest logs in with the password it is asked for, and out again."""
    console.pc.type("guest")
    console.pc.press(*ENTER)
    console.pc.wait(lambda screen: any(row.startswith("Password:") for row in screen.rows),
                    "the login asking for the password", console.deadline())
    console.pc.type("secret")
    console.pc.press(*ENTER)
    console.pc.wait(lambda screen: screen.find(r"^~ \$"), "guest's shell", console.deadline())
    console.pc.press(*line("exit"))


def the_decoy_before_the_login_prompt(console):
    """The drop-in's command lines on tty1 ahead of a getty: the decoy runs as
    nobody, with the exit code from the root-only file and the speaker's
    tone; its exit code leads to the login prompt, which asks for a
    password; after the logout the decoy is back."""
    if tty1_as_the_drop_in_has_it(console, "Zu1!"):
        on_to_the_new_commands(console)
    for visit in ("the first", "the second"):
        the_decoy_stands(console, "the decoy (%s time)" % visit, NOBODY)
        console.keys(line("####"))
        rows = [DECOY_PROMPT + "####", "Bad command or file name", "", DECOY_PROMPT]
        console.screen(rows, (3, len(DECOY_PROMPT)), "zudu's default code refused")
        room = COLUMNS - 2 - len(DECOY_PROMPT)
        console.keys(keys_of("a" * room))
        rows[-1] = DECOY_PROMPT + "a" * room
        console.screen(rows, (3, COLUMNS - 2), "a full line")
        console.tone(keys_of("b"), "a key on the full line, zudu running as nobody")
        console.keys(BACKSPACE * room)
        through_the_decoy(console, "Zu1!")
        log_in_and_out(console)


def the_decoy_of_its_own_user_takes_the_mouse(console):
    """The drop-in changed as the README says for the mouse: the decoy's own
    user owns the console while it runs, and gpm serves it."""
    start_gpm(console)
    try:
        if tty1_as_the_drop_in_has_it(console, "Zu1!", [("root:tty", "zudu:tty"),
                                                          ("--reuid=nobody", "--reuid=zudu")]):
            on_to_the_new_commands(console)
        the_decoy_stands(console, "the decoy of its own user", DECOY_USER)
        gpm_serves_zudu(console)
        blank_and_wake_by(console, "a click", None, lambda: console.pc.click(), DECOY_PROMPT)
        through_the_decoy(console, "Zu1!")
    finally:
        stop_gpm(console)


def a_refused_decoy_still_gives_the_login_prompt(console):
    """An exit code zudu refuses in the file: the decoy does not start, and
    the login prompt follows its one line all the same."""
    if tty1_as_the_drop_in_has_it(console, "ab"):
        on_to_the_new_commands(console)
    screen = console.pc.wait(login_prompt, "the login prompt after the refusal",
                             console.deadline())
    if not screen.find(r"^zudu: ZUDU_EXIT_CODE must be"):
        raise Failure("no refusal above the login prompt:\n" + screen.shown())


def groups():
    console = [startup_and_the_exit_code, the_answers, the_full_line_sounds_the_speaker,
               the_exit_code_from_the_environment, the_consoles_own_keys_are_ignored,
               keys_that_type_a_character, esc_blanks_and_a_key_wakes]
    # The kernel blanks the screen two seconds after the last key.
    blanking = [the_kernels_blanking_neither_wakes_nor_corrupts]
    # The mouse group, the shortest, also has the tone's fallback on tty2.
    mouse = [the_mouse_without_gpm, the_mouse_through_gpm, gpm_started_after_zudu,
             a_console_not_its_own_rings_the_bell]
    # tty1 left to the getty and its decoy, as systemd's getty@tty1 has it.
    getty = [the_decoy_before_the_login_prompt, the_decoy_of_its_own_user_takes_the_mouse,
             a_refused_decoy_still_gives_the_login_prompt]
    return {"console": {"options": "", "scenarios": console},
            "mouse": {"options": "", "scenarios": mouse},
            "getty": {"options": "zudu.tty1=free", "scenarios": getty},
            "blanking": {"options": "consoleblank=%d" % BLANK_AFTER_S, "scenarios": blanking}}


def run_group(name, zudu, probe, only=None):
    group = groups()[name]
    table = [s for s in group["scenarios"] if not only or s.__name__ in only]
    image, version = linux_pc.kernel()
    failed = []
    remaining = table
    started = time.monotonic()
    machines = 0
    tones = []
    boots = []
    while remaining:
        machines += 1
        booted = time.monotonic()
        extra = dict(linux_pc.gpm_files(), **{"/bin/console-blanked": probe,
                                              "/usr/bin/setpriv": "/usr/bin/setpriv"})
        with LinuxPc(zudu, image, version, name, extra=extra, options=group["options"]) as pc:
            boots.append(time.monotonic() - booted)
            console = Console(pc, "consoleblank" in group["options"])
            console.warm_up()
            done = 0
            for index, scenario in enumerate(remaining):
                done = index + 1
                try:
                    scenario(console)
                    print("ok   %s" % scenario.__name__)
                except Failure as failure:
                    print("FAIL %s: %s" % (scenario.__name__, failure))
                    failed.append(scenario.__name__)
                    break
                finally:
                    tones += console.tones
                    console.tones = []
                    sys.stdout.flush()
            remaining = remaining[done:]
    if tones:
        print("tones measured: " + ", ".join(tones))
    print("%d scenarios on %d machine%s (boot %s s, %s) in %.1f s; %d failed%s"
          % (len(table), machines, "" if machines == 1 else "s",
             ", ".join("%.1f" % b for b in boots), linux_pc.accelerator(),
             time.monotonic() - started, len(failed),
             (": " + ", ".join(failed)) if failed else ""))
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--run")
    parser.add_argument("--zudu")
    parser.add_argument("--probe", help="console_blanked, built static")
    parser.add_argument("--only", nargs="*", help="these scenarios of the group")
    args = parser.parse_args()
    if args.list:
        print(";".join(groups()))
        return 0
    missing = linux_pc.missing_packages()
    if missing:
        print("skipped: install %s to boot the Linux console" % " ".join(missing))
        return SKIPPED
    return run_group(args.run, os.path.abspath(args.zudu), os.path.abspath(args.probe), args.only)


if __name__ == "__main__":
    sys.exit(main())
