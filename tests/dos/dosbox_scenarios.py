#!/usr/bin/env python3
"""ZUDU.COM end to end inside DOSBox.

Each scenario starts a headless DOSBox of its own (own folder, own HOME), whose
batch installs the resident test rig (RIG.COM: it feeds the scenario's keys
whenever the program idles and records the screen, the cursor and the return
code when a program ends), optionally the Windows fixture (WINDOWS.COM: it
answers the INT 2Fh AX=1600h check with 0003h), clears the screen, optionally
changes it (SCREEN.COM: 80 by 50, 40 by 25 or page 1, the cursor on the last
row) and runs ZUDU with echo on, as if typed at C:\\DOS>. SAVE.COM then writes
the record and DOSBox exits. The whole screen of the page shown is compared,
every row and every attribute, and its size and page, the cursor, its shape,
the return code and whether the speaker sounded; and the break keys: DOS's
extended break checking and the INT 1Bh vector are ZUDU's own while it waits
for keys, and as they were before it ran when it has ended (and while VER
runs), whichever way it ended.

    dosbox_scenarios.py --list
    dosbox_scenarios.py --run NAME --zudu ZUDU.COM --fixtures DIR [--dosbox PATH]
"""

import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

# The screen a scenario expects unless it changes it: rows, columns, page.
PC_SCREEN = (25, 80, 0)
TIMEOUT_S = 20


def text_keys(text):
    """Printable characters as the BIOS gives them; the scan code does not
    matter to DOS's character input."""
    return [(0, ord(character)) for character in text]


ENTER = [(0x1C, 13)]
ESC = [(0x01, 27)]
BACKSPACE = [(0x0E, 8)]
TAB = [(0x0F, 9)]
CTRL_C = [(0x2E, 3)]
# The rig does what the BIOS does on Ctrl-Break (see rig.S).
CTRL_BREAK = [(0xFE, 0)]
# A break that DOS signals at the program's next keyboard poll (see rig.S).
BREAK_AT_POLL = [(0xFE, 1)]
UP = [(0x48, 0)]
F1 = [(0x3B, 0)]


def mouse(x=None, y=None, buttons=None):
    """Moves the rig's mouse (driver units: x 0 to 639, y 0 to 199; a text
    cell is 8 by 8) or sets its buttons, at the program's next idle call."""
    entries = []
    for offset, value in ((0, x), (2, y), (4, buttons)):
        if value is not None:
            entries += [(0xFF, offset), (value >> 8, value & 0xFF)]
    return entries


def line(text):
    return text_keys(text) + ENTER


EXIT = line("####")

DIR_LISTING = [
    " Volume in drive C has no label",
    " Volume Serial Number is 1A91-657D",
    " Directory of C:\\DOS>",
    "File not found",
]

HELP_ROWS = [
    "",
    "   ZUDU.COM v1.1   A DOS prompt that isn't.  Free to copy and to share.",
    "",
    "   Commands:  To start type: ZUDU <Enter>   To end: #### <Enter>",
    "              To blank the screen: <Esc>    To unblank:  Any key (or mouse)",
    "   This program creates a ZUDU DOS prompt which will confuse prying eyes",
    "   and deter curious snoopers.  ZUDU error messages are given.",
    "",
    "   Everything about this program is ZUDU!  It doesn't do anything.",
    "   Even the 'password' is ZUDU.  It looks like a password, but",
    "   it's only four characters (####).   Totally bogus!!    Try it.",
    "",
    "   Suggestions:  Copy ZUDU.COM to your C:\\DOS directory.  This places",
    "   the program in the PATH.  Then add the following 2 lines near the end of",
    "   your AUTOEXEC.BAT file, but before the WIN command (if you use Windows),",
    "   or before a menu command if DOS:",
    "         ECHO.",
    "         ZUDU",
    "   By doing this, anyone (re)starting your computer will encounter the",
    "   ZUDU DOS prompt, and think something is wrong with the computer.",
    "   They won't realize that it is 'password' protected.",
    "",
    "   Comments/Suggestions welcome:  e-mail zudu@example.org",
]

# The version text of DOSBox's own command interpreter for VER; filled in
# from `dosbox -version` before the Windows scenarios are built.
VER = "DOSBox version {version}. Reported DOS version 5.00."

INVALID_EXIT_CODE = "ZUDU: ZUDU_EXIT_CODE must be 4 characters from 32 to 126, the last not a blank"


def help_screen(command):
    """The batch echoes the command on row 1 below a blank row 0; the 23 help
    rows and the last line end scroll the screen up by one."""
    return [command] + HELP_ROWS + [""], (24, 0)


# The screens that are not 80 by 25 on page 0, each started on its last row:
# SCREEN.COM's options, rows, columns, page.
OTHER_SCREENS = {
    "80_by_50": ("T", 50, 80, 0),
    "40_by_25": ("W", 25, 40, 0),
    "page_1": ("P", 25, 80, 1),
}


def other_screen_scenarios():
    """On each screen, a short session from its last row: an answer that
    scrolls the whole page, a full line (two columns short of the right edge)
    with its tone, Backspace and one more key, then the exit code; and Esc,
    a key, an answer from the top of the cleared page."""
    table = {}
    for name, (options, rows, columns, page) in OTHER_SCREENS.items():
        geometry = (rows, columns, page)
        # The line's last character stands at column `columns` - 3.
        room = columns - 3 - len("C:\\DOS>") + 1
        tail = (["C:\\DOS>dir"] + DIR_LISTING
                + ["", "C:\\DOS>" + "x" * (room - 1) + "z", "Bad command or file name", "", ""])
        table["screen_%s_session" % name] = (
            dict(screen=options, geometry=geometry, tone=True,
                 keys=line("dir") + text_keys("x" * room + "y") + BACKSPACE + text_keys("z")
                 + ENTER + EXIT),
            [""] * (rows - len(tail)) + tail, (rows - 2, 0), 0)
        table["screen_%s_blank_and_wake" % name] = (
            dict(screen=options, geometry=geometry,
                 keys=ESC + text_keys("k") + line("dir") + EXIT),
            ["", "C:\\DOS>dir"] + DIR_LISTING + [""], (6, 0), 0)
    return table


def deep_directory(length):
    """A directory of drive C whose prompt (with ">") is `length` characters:
    eight-letter names, the last one shorter."""
    letters = iter("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
    directory = "C:"
    while len(directory) < length - 1:
        rest = length - 1 - len(directory)
        count = min(8, rest - 1)
        if rest - (count + 1) == 1:
            count -= 1
        directory += "\\" + next(letters) * count
    return directory


def narrow_prompt_scenarios():
    """On 40 columns, behind a prompt ending in each of the last six columns
    (less room than the exit code's four characters) the line starts at the
    start of the next row, and the exit code erases both rows. Started on
    the last row, so every such line scrolls its prompt up: the exit code
    leaves the cursor above the prompt's row, where COMMAND.COM's line end
    brings its own prompt back."""
    table = {}
    options, rows, columns, page = OTHER_SCREENS["40_by_25"]
    for last_column in range(columns - 6, columns):
        directory = deep_directory(last_column + 1)
        prompt = directory + ">"
        # The command DOS echoed; ZUDU erases only the row above the cursor.
        echoed = prompt + "ZUDU"
        above = [echoed[:columns]] if len(echoed) >= columns else []
        table["prompt_ending_in_column_%d_of_40" % last_column] = (
            dict(screen=options, geometry=(rows, columns, page), directory=directory,
                 keys=line("a:") + EXIT),
            [""] * (rows - 6 - len(above)) + above
            + [prompt, "a:", "Invalid drive specification"], (rows - 3, 0), 0)
    return table


# name: (scenario, expected rows from row 0 (the rest blank), cursor (row,
# column), return code). A scenario: `tail` of the ZUDU command, `keys`,
# `env` (SET lines before the run), `windows` (the fixture installed),
# `directory` (where ZUDU is started), `rig` (options of RIG.COM), `tone`
# (the speaker sounds), `screen` (options of SCREEN.COM), `geometry` (the
# rows, columns and page it gives) and `console` (False: ZUDU ends before it
# takes the console, so it sets no mouse range).
def scenarios(ver):
    help_cases = {
        "help_question_mark": "/?",
        "help_upper_h": "/H",
        "help_lower_h": "/h",
        "help_after_blanks": "    /?",
    }
    table = {
        # The command row "C:\DOS>ZUDU" becomes the first prompt; an empty
        # line gives the next prompt on the row below; the exit code erases
        # that row and leaves the cursor at column 0 of the row above.
        "startup_replaces_command_row": (
            dict(keys=ENTER + EXIT),
            ["", "C:\\DOS>"], (1, 0), 0),
        "startup_at_root": (
            dict(directory="C:\\", keys=line("dir") + EXIT),
            ["", "C:\\>dir", " Volume in drive C has no label", " Volume Serial Number is 1A91-657D",
             " Directory of C:\\>", "File not found", ""], (6, 0), 0),
        "answer_dir": (
            dict(keys=line("Dir /w") + EXIT),
            ["", "C:\\DOS>Dir /w"] + DIR_LISTING + [""], (6, 0), 0),
        "answer_invalid_directory": (
            dict(keys=line("cd \\games") + EXIT),
            ["", "C:\\DOS>cd \\games", "Invalid directory", ""], (3, 0), 0),
        "answer_invalid_drive": (
            dict(keys=line("a:") + EXIT),
            ["", "C:\\DOS>a:", "Invalid drive specification", ""], (3, 0), 0),
        "answer_bad_command": (
            dict(keys=line("format c:") + EXIT),
            ["", "C:\\DOS>format c:", "Bad command or file name", ""], (3, 0), 0),
        # Backspace on the empty line keeps the prompt; arrows, function keys,
        # Tab and Ctrl-C are ignored; Backspace blanks the last character.
        "editing": (
            dict(keys=BACKSPACE + text_keys("dix") + BACKSPACE + UP + F1 + TAB + CTRL_C
                 + text_keys("r") + ENTER + EXIT),
            ["", "C:\\DOS>dir"] + DIR_LISTING + [""], (6, 0), 0),
        # 71 characters fill the line behind "C:\DOS>" (up to column 77); the
        # 72nd only sounds the tone, as does the "d" once the line is full
        # again; Backspace and Enter still work.
        "full_line": (
            dict(tone=True,
                 keys=text_keys("a" * 71 + "b") + BACKSPACE + text_keys("cd") + ENTER + EXIT),
            ["", "C:\\DOS>" + "a" * 70 + "c", "Bad command or file name", ""], (3, 0), 0),
        # The code is compared case-sensitively, after the trailing blanks
        # are trimmed and with leading blanks kept.
        "exit_code_from_environment": (
            dict(env={"ZUDU_EXIT_CODE": "Zu1!"},
                 keys=line("zu1!") + line(" Zu1!") + line("Zu1!   ")),
            ["", "C:\\DOS>zu1!", "Bad command or file name", "", "C:\\DOS> Zu1!",
             "Bad command or file name", ""], (6, 0), 0),
        "tail_that_is_not_help": (
            dict(tail="/help", keys=line("x") + EXIT),
            ["", "C:\\DOS>x", "Bad command or file name", ""], (3, 0), 0),
        # Esc in a half-typed line blanks the screen; the key that wakes it is
        # swallowed; the prompt comes back on row 1 of the empty screen.
        "esc_blanks_and_a_key_wakes": (
            dict(keys=line("dir") + text_keys("abc") + ESC + text_keys("x") + line("cd") + EXIT),
            ["", "C:\\DOS>cd", "Invalid directory", ""], (3, 0), 0),
        # The mouse starts at 320,96. Three columns (24 units of the driver,
        # 38 of the 1024 by 768 grid) and one row (8; 31) do not wake the
        # screen: the key after them does, and is swallowed.
        "mouse_small_moves_do_not_wake": (
            dict(keys=ESC + mouse(x=344) + mouse(y=104) + text_keys("x") + line("cd") + EXIT),
            ["", "C:\\DOS>cd", "Invalid directory", ""], (3, 0), 0),
        # Four columns (51 units), two rows (62) or a button wake it: had they
        # not, the "c" typed next would have been swallowed.
        "mouse_four_columns_wake": (
            dict(keys=ESC + mouse(x=352) + line("cd") + EXIT),
            ["", "C:\\DOS>cd", "Invalid directory", ""], (3, 0), 0),
        "mouse_two_rows_wake": (
            dict(keys=ESC + mouse(y=80) + line("cd") + EXIT),
            ["", "C:\\DOS>cd", "Invalid directory", ""], (3, 0), 0),
        "mouse_button_wakes": (
            dict(keys=ESC + mouse(buttons=2) + line("cd") + EXIT),
            ["", "C:\\DOS>cd", "Invalid directory", ""], (3, 0), 0),
        # Under Windows the screen is cleared, VER runs, and the prompt is the
        # drive's \WINDOWS>, in the listing too.
        "windows_startup": (
            dict(windows=True, directory="D:\\GAMES", keys=line("dir") + EXIT),
            [ver, "D:\\WINDOWS>dir", " Volume in drive D has no label",
             " Volume Serial Number is 1A91-657D", " Directory of D:\\WINDOWS>", "File not found",
             ""], (6, 0), 0),
        "windows_wake_shows_ver_again": (
            dict(windows=True, keys=line("dir") + ESC + UP + line("a:") + EXIT),
            [ver, "C:\\WINDOWS>a:", "Invalid drive specification", ""], (3, 0), 0),
        # Without an interpreter to run, VER shows nothing: the prompt stands
        # at the top left of the cleared screen.
        "windows_without_comspec": (
            dict(windows=True, env={"COMSPEC": ""}, keys=line("cd") + EXIT),
            ["C:\\WINDOWS>cd", "Invalid directory", ""], (2, 0), 0),
        # A break that DOS signals during one of ZUDU's own service calls
        # (here the current directory at start-up): line end, "Break", line
        # end, exit status 0.
        "break_during_startup": (
            dict(rig="B"),
            ["", "C:\\DOS>ZUDU", "", "Break"], (4, 0), 0),
        # On the blank screen "Break" comes at the top left, the cursor shown,
        # so that COMMAND.COM goes on below it.
        "break_on_the_blank_screen": (
            dict(keys=ESC + BREAK_AT_POLL),
            ["Break"], (1, 0), 0),
        # With a block too small for the program's stack, it ends at once with
        # exit status 0 and writes nothing.
        "too_little_memory": (
            dict(rig="M", console=False),
            ["", "C:\\DOS>ZUDU"], (2, 0), 0),
        # A break DOS signals while ZUDU has the break keys given back, as
        # it starts the interpreter for VER or as it ends, is ignored: DOS
        # goes on with the call.
        "break_while_starting_ver": (
            dict(windows=True, rig="KX", keys=line("cd") + EXIT),
            [ver, "C:\\WINDOWS>cd", "Invalid directory", ""], (3, 0), 0),
        "break_while_ending": (
            dict(rig="KX", keys=ENTER + EXIT),
            ["", "C:\\DOS>"], (1, 0), 0),
        # Ctrl-Break, with BREAK ON, neither ends the decoy nor reaches the
        # editor, at the prompt, mid-line or on the blank screen, and the
        # BIOS break flag is clear afterwards. (The 0000h key the BIOS leaves
        # never reaches a program in DOSBox: the "x" wakes the screen.)
        "ctrl_break": (
            dict(rig="K", keys=CTRL_BREAK + text_keys("di") + CTRL_BREAK + text_keys("r") + ENTER
                 + ESC + CTRL_BREAK + text_keys("x") + line("cd") + EXIT),
            ["", "C:\\DOS>cd", "Invalid directory", ""], (3, 0), 0),
    }
    for name, tail in help_cases.items():
        rows, cursor = help_screen("C:\\DOS>ZUDU " + tail)
        table[name] = (dict(tail=tail), rows, cursor, 0)
    # A code that could not be typed, or could not be matched after the
    # trimming of trailing blanks, is refused before the screen is touched.
    # (DOSBox's SET drops trailing blanks, so a code ending in one cannot be
    # set here; the shell's own tests cover that rule.)
    for name, value in {"short": "abc", "long": "abcde", "not_printable": "ab\u00e9d"}.items():
        table["invalid_exit_code_" + name] = (
            dict(env={"ZUDU_EXIT_CODE": value}, console=False),
            ["", "C:\\DOS>ZUDU", INVALID_EXIT_CODE], (3, 0), 2)
    # The owner's log: each moment in its own record, and a path that
    # cannot be opened refused before the screen is touched. A break is
    # recorded too (here before the start: DOS signals it at the first call).
    table["log_records_what_was_tried"] = (
        dict(env={"ZUDU_LOG": "C:\\ZUDU.LOG"},
             keys=line("dir") + ENTER + ESC + text_keys("x") + line("cd") + line("###") + EXIT,
             log=["start C:\\DOS>", "typed dir", "typed", "blank", "wake", "typed cd",
                  "typed ###", "end code"]),
        ["", "C:\\DOS>cd", "Invalid directory", "", "C:\\DOS>###", "Bad command or file name", ""],
        (6, 0), 0)
    table["log_records_a_break"] = (
        dict(rig="B", env={"ZUDU_LOG": "C:\\ZUDU.LOG"}, log=["end break"]),
        ["", "C:\\DOS>ZUDU", "", "Break"], (4, 0), 0)
    for name, path, reason in (("missing_folder", "C:\\NOPE\\ZUDU.LOG", "Path not found"),
                               ("folder", "C:\\DOS", "Access denied"),
                               ("device", "CON", "Is a device")):
        table["log_refused_" + name] = (
            dict(env={"ZUDU_LOG": path}, console=False),
            ["", "C:\\DOS>ZUDU", "ZUDU: cannot open the log %s: %s" % (path, reason)], (3, 0), 2)
    table.update(other_screen_scenarios())
    table.update(narrow_prompt_scenarios())
    # Every way out with BREAK ON before ZUDU: the exit code, the help, a
    # refused exit code, the break handler, too little memory, and VER under
    # Windows. (The others run with DOSBox's BREAK OFF.)
    for name in ("startup_replaces_command_row", "help_question_mark", "invalid_exit_code_short",
                 "break_during_startup", "too_little_memory", "windows_startup"):
        scenario, rows, cursor, code = table[name]
        table["break_on_" + name] = (
            dict(scenario, rig=scenario.get("rig", "") + "K"), rows, cursor, code)
    return table


def batch(scenario, folder):
    drive, _, directory = scenario.get("directory", "C:\\DOS").partition(":")
    lines = ["@echo off", 'mount c "%s"' % os.path.join(folder, "c"),
             'mount d "%s"' % os.path.join(folder, "d"), "path C:\\DOS", drive + ":",
             "cd " + directory, "C:\\FIX\\RIG.COM C:\\KEYS.BIN " + scenario.get("rig", "")]
    if scenario.get("windows"):
        lines.append("C:\\FIX\\WINDOWS.COM")
    for name, value in scenario.get("env", {}).items():
        lines.append("set %s=%s" % (name, value))
    tail = scenario.get("tail")
    lines.append("cls")
    if "screen" in scenario:
        lines.append("C:\\FIX\\SCREEN.COM " + scenario["screen"])
    lines += ["echo on", "ZUDU" + (" " + tail if tail is not None else ""),
              "@C:\\FIX\\SAVE.COM", "@exit"]
    return "\n".join(lines) + "\n"


def dosbox_conf(scenario, folder):
    # autolock off and sensitivity 100: the DOS mouse follows the host
    # pointer absolutely. cycles=auto: "max" burns a core while ZUDU polls.
    return ("[sdl]\nautolock=false\nsensitivity=100\n"
            "[render]\nframeskip=0\n"
            "[cpu]\ncycles=auto\n"
            "[mixer]\nnosound=true\n"
            "[autoexec]\n" + batch(scenario, folder))


def dosbox_version(dosbox):
    out = subprocess.run([dosbox, "-version"], capture_output=True, text=True, timeout=30,
                         env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy"))
    words = (out.stdout + out.stderr).split()
    return words[words.index("version") + 1].rstrip(",")


def run_dosbox(dosbox, folder):
    env = dict(os.environ, HOME=os.path.join(folder, "home"), SDL_VIDEODRIVER="dummy",
               SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    with open(os.path.join(folder, "dosbox.log"), "w") as log:
        process = subprocess.Popen([dosbox, "-conf", "dosbox.conf"], cwd=folder,
                                   env=env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        finished = True
        try:
            process.wait(timeout=TIMEOUT_S)
        except subprocess.TimeoutExpired:
            finished = False
        finally:
            # Whatever happened, nothing of this DOSBox outlives the scenario.
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
    return finished


def run(name, zudu, fixtures, dosbox):
    table = scenarios(VER.format(version=dosbox_version(dosbox)))
    scenario, rows, cursor, code = table[name]
    folder = tempfile.mkdtemp(prefix="zudu-dosbox-" + name + "-")
    try:
        for sub in ("c/DOS", "c/FIX", "d/GAMES", "home"):
            os.makedirs(os.path.join(folder, sub))
        drive, _, directory = scenario.get("directory", "C:\\DOS").partition(":\\")
        os.makedirs(os.path.join(folder, drive.lower(), *directory.split("\\")), exist_ok=True)
        shutil.copy(zudu, os.path.join(folder, "c/DOS/ZUDU.COM"))
        for fixture in ("RIG.COM", "SAVE.COM", "SCREEN.COM", "WINDOWS.COM"):
            shutil.copy(os.path.join(fixtures, fixture), os.path.join(folder, "c/FIX", fixture))
        with open(os.path.join(folder, "c/KEYS.BIN"), "wb") as keys:
            keys.write(b"".join(struct.pack("<BB", char, scan)
                                for scan, char in scenario.get("keys", [])))
        # The batch is in the PC's character set, as the codes it sets are.
        with open(os.path.join(folder, "dosbox.conf"), "w", encoding="cp437") as conf:
            conf.write(dosbox_conf(scenario, folder))
        finished = run_dosbox(dosbox, folder)
        record_path = os.path.join(folder, "c/RECORD.BIN")
        if not os.path.exists(record_path):
            with open(os.path.join(folder, "dosbox.log")) as log:
                print("no record written%s; DOSBox said:\n%s"
                      % ("" if finished else " (the program had not ended after %d s)"
                         % TIMEOUT_S, log.read()))
            return 1
        with open(record_path, "rb") as record_file:
            record = record_file.read()
        return compare(record, rows, cursor, code, scenario) or compare_log(folder, scenario)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# The record's fields before the cells: rows, columns, page, cells taken,
# cursor row and column, return code, cursor shape before and at the end,
# clock ticks with the speaker on; the break keys (extended break checking,
# INT 1Bh vector) before ZUDU ran, at its first wait for a key and at its
# VER (FFh: not seen); the mouse ranges set; whether the memory cut ran on a
# stack it gave back. After the cells, SAVE.COM's: the break keys once ZUDU
# has ended, and the BIOS break flag.
RECORD_HEADER = "<BBBHBBBHHH" + "BI" * 3 + "HHHH" + "B"
RECORD_END = "<BIB"
MOUSE_RANGES = (0, 639, 0, 199)
NOT_SET = 0xFFFF


def compare(record, rows, cursor, code, scenario):
    tone = scenario.get("tone", False)
    geometry = scenario.get("geometry", PC_SCREEN)
    header = struct.calcsize(RECORD_HEADER)
    end = struct.calcsize(RECORD_END)
    if len(record) < header + end:
        print("record of %d bytes" % len(record))
        return 1
    (height, width, page, cells, row, column, got_code, shape_before, shape_at_end,
     speaker_ticks, break_before, vector_before, break_waiting, vector_waiting, break_at_ver,
     vector_at_ver, *mouse_ranges, stack_given_back) = struct.unpack_from(RECORD_HEADER, record)
    break_after, vector_after, bios_break_flag = struct.unpack_from(
        RECORD_END, record, len(record) - end)
    if (height, width, page) != geometry:
        print("a screen of %d rows and %d columns on page %d, expected %d, %d and %d"
              % ((height, width, page) + geometry))
        return 1
    if cells != height * width or len(record) != header + cells * 2 + end:
        print("record of %d bytes, %d cells" % (len(record), cells))
        return 1
    cell_bytes = record[header:header + cells * 2]
    screen = [bytes(cell_bytes[(r * width + c) * 2] for c in range(width)).decode("cp437")
              for r in range(height)]
    attributes = set(cell_bytes[1::2])
    expected = [text.ljust(width) for text in rows] + [" " * width] * (height - len(rows))
    failures = []
    for r in range(height):
        if screen[r] != expected[r]:
            failures.append("row %2d: got      |%s|\n        expected |%s|"
                            % (r, screen[r].rstrip(), expected[r].rstrip()))
    if attributes != {0x07}:
        failures.append("attributes other than 07h: %s" % sorted(attributes))
    if (row, column) != cursor:
        failures.append("cursor at %s, expected %s" % ((row, column), cursor))
    if got_code != code:
        failures.append("return code %d, expected %d" % (got_code, code))
    # Hidden while blank, the cursor always ends in the shape it had.
    if shape_at_end != shape_before:
        failures.append("cursor shape %04Xh at the end, %04Xh before" % (shape_at_end, shape_before))
    # Only a key on a full line sounds the speaker.
    if (speaker_ticks > 0) != tone:
        failures.append("the speaker %s" % ("did not sound" if tone else
                                            "sounded for %d ticks" % speaker_ticks))
    # The break keys: ZUDU's own while it waits for a key, given back as
    # found around VER and whichever way it ends.
    if "K" in scenario.get("rig", "") and break_before != 1:
        failures.append("BREAK was not on before ZUDU ran")
    if (break_after, vector_after) != (break_before, vector_before):
        failures.append("after ZUDU: extended break checking %d, INT 1Bh %08Xh; before: %d, %08Xh"
                        % (break_after, vector_after, break_before, vector_before))
    if break_waiting != 0xFF and (break_waiting != 0 or vector_waiting == vector_before):
        failures.append("while ZUDU waits: extended break checking %d, INT 1Bh %08Xh; before: %08Xh"
                        % (break_waiting, vector_waiting, vector_before))
    if break_at_ver != 0xFF and (break_at_ver, vector_at_ver) != (break_before, vector_before):
        failures.append("at VER: extended break checking %d, INT 1Bh %08Xh; before: %d, %08Xh"
                        % (break_at_ver, vector_at_ver, break_before, vector_before))
    if scenario.get("windows") and scenario.get("env", {}).get("COMSPEC") != "" \
            and break_at_ver == 0xFF:
        failures.append("VER was not run")
    if bios_break_flag & 0x80:
        failures.append("the BIOS break flag is still set")
    if stack_given_back:
        failures.append("the memory block was cut down on a stack in the part given back")
    ranges = tuple(mouse_ranges)
    expected_ranges = MOUSE_RANGES if scenario.get("console", True) else (NOT_SET,) * 4
    if ranges != expected_ranges:
        failures.append("mouse ranges %s, expected %s" % (ranges, expected_ranges))
    if failures:
        print("\n".join(failures))
        print("screen:\n" + "\n".join("%2d|%s" % (r, row.rstrip()) for r, row in enumerate(screen)))
        return 1
    return 0


LOG_RECORD = re.compile(r"\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} con (.*)\r\n")


def compare_log(folder, scenario):
    """The log the scenario expects, record by record, each ending in CR LF;
    none at all when it expects none."""
    path = os.path.join(folder, "c/ZUDU.LOG")
    expected = scenario.get("log")
    if expected is None:
        if os.path.exists(path):
            print("a log was written: %r" % open(path, "rb").read())
            return 1
        return 0
    if not os.path.exists(path):
        print("no log was written")
        return 1
    with open(path, "rb") as log:
        lines = log.read().decode("cp437").splitlines(keepends=True)
    records = [LOG_RECORD.fullmatch(line) for line in lines]
    if None in records or [record.group(1) for record in records] != expected:
        print("the log:\n%s\nexpected the records %r" % ("".join(lines), expected))
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--run")
    parser.add_argument("--zudu")
    parser.add_argument("--fixtures")
    parser.add_argument("--dosbox", default="dosbox")
    args = parser.parse_args()
    if args.list:
        print(";".join(sorted(scenarios(VER))))
        return 0
    dosbox = shutil.which(args.dosbox)
    if dosbox is None:
        print("dosbox is not installed (tools/install-deps installs it)")
        return 1
    return run(args.run, args.zudu, args.fixtures, dosbox)


if __name__ == "__main__":
    sys.exit(main())
