#!/usr/bin/env python3
"""ZUDU.COM end to end on the FreeDOS kernel, booted from a floppy under QEMU.

A group of scenarios runs on one machine: its AUTOEXEC.BAT installs EXITREC
(which copies the screen, the cursor and the return code the moment a
program ends), then for each scenario clears the screen, sets it up (BREAK,
SET, the Windows fixture, a directory), keeps the break settings with
BRKSTATE S and runs ZUDU with echo on, as if typed at A:\\>. The keys are
typed through the emulated keyboard controller, each burst only once ZUDU
waits for a key again (halted in its own idle wait, the BIOS keyboard buffer
empty). After ZUDU the batch echoes the errorlevel band and waits (WAITKEY); this
script compares the screen ZUDU left, every row and attribute, the cursor,
its shape, the return code and the tones the speaker played; then BRKSTATE C
shows that the extended break setting and the INT 1Bh vector are back as
they were before, and the batch goes on with the next scenario. A scenario
that fails costs the machine: the rest of the group runs on a fresh one.

    freedos_scenarios.py --list
    freedos_scenarios.py --run GROUP --zudu ZUDU.COM --fixtures DIR

The floppy image comes from the environment variable ZUDU_FREEDOS_IMAGE.
"""

import argparse
import os
import re
import shutil
import struct
import sys
import time

# The modules imported from the source tree leave no bytecode in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))

import freedos_pc  # noqa: E402
from freedos_pc import (COLUMNS, ROWS, Failure, FreeDosPc, Zudu, keys_of, shown,  # noqa: E402
                        sound, text_of)
from dosbox_scenarios import HELP_ROWS, INVALID_EXIT_CODE  # noqa: E402

SKIPPED = 77
BOOT_S = 30
STEP_S = 10

ENTER = [["ret"]]
ESC = [["esc"]]
BACKSPACE = [["backspace"]]
CTRL_C = [["ctrl", "c"]]
CTRL_BREAK = [["ctrl", "pause"]]
CTRL_S = [["ctrl", "s"]]

# An 875 Hz tone within a few per cent. The 60 ms tone lasts two clock ticks,
# the first cut short: 55 to 110 ms, which QEMU's recording gives within a few
# ms either way.
TONE_HZ = (850, 900)
TONE_S = (0.050, 0.117)
# The monitor's commands hold the emulated PC up a little: polled every 20 ms
# while a tone sounds, they draw it out by 10 to 15 ms. Where a tone is due,
# the script looks less often.
TONE_POLL_S = 0.1

ERRORLEVEL = re.compile(r"^\[errorlevel (\d)\]\s*$")
SETTINGS = re.compile(r"BREAK=(\d) INT1B=([0-9A-F:]{9}) BEFORE BREAK=(\d) INT1B=([0-9A-F:]{9})")


def line(text):
    return keys_of(text) + ENTER


def step(presses, screen=None, tone=False):
    """Keys typed in one burst, after which ZUDU must wait for a key again;
    `screen` (rows from row 0, the rest blank) is then compared. The speaker
    sounds one tone during the burst when `tone` is set, and is silent
    otherwise."""
    return (presses, screen, tone)


EXIT = line("####")


def listing(prompt):
    return [" Volume in drive %s has no label" % prompt[0], " Volume Serial Number is 1A91-657D",
            " Directory of " + prompt, "File not found"]


BLANK = []
PROMPT_ON_ROW_1 = ["", "A:\\>"]
DIR_ROWS = ["", "A:\\>dir"] + listing("A:\\>") + [""]
# The help scrolls up from the row below the command, by one row at its end.
HELP = ["A:\\>ZUDU /?"] + HELP_ROWS + [""]
REFUSAL = ["", "A:\\>ZUDU", INVALID_EXIT_CODE]


def scenario(keys=(), rows=(), cursor=(0, 0), code=0, setup=(), tail=None, cleanup=(),
             breaking="1"):
    """One run of ZUDU: `setup` lines of the batch before it, its command
    `tail`, the `keys` (steps), and what it must leave: `rows` from row 0
    (the rest blank), the `cursor` (row, column) and the return `code`;
    `cleanup` lines after it. DOS's extended break checking is `breaking`
    ("1": FreeDOS boots with BREAK ON) before ZUDU and after."""
    return dict(keys=list(keys), rows=list(rows), cursor=cursor, code=code, setup=list(setup),
                tail=tail, cleanup=list(cleanup), breaking=breaking)


def screens_group():
    answers = {
        "dir": listing("A:\\>"),
        "cd \\games": ["Invalid directory"],
        "a:": ["Invalid drive specification"],
        "foo": ["Bad command or file name"],
    }
    table = {
        # The command row "A:\>ZUDU" becomes the first prompt; an empty line
        # gives the next prompt on the row below; the exit code erases that
        # row and leaves the cursor at column 0 of the row above.
        "startup_replaces_command_row": scenario(
            keys=[step(ENTER, ["", "A:\\>", "A:\\>"]), step(EXIT)], rows=["", "A:\\>"],
            cursor=(1, 0)),
        "startup_in_a_directory": scenario(
            setup=["CD \\GAMES"], keys=[step(line("dir")), step(EXIT)],
            rows=["", "A:\\GAMES>dir"] + listing("A:\\GAMES>") + [""], cursor=(6, 0),
            cleanup=["CD \\"]),
        # 74 characters fill the line behind "A:\>" (up to column 77); the
        # 75th only sounds the tone, as does the "d" once the line is full
        # again; Backspace and Enter still work.
        "full_line_sounds_the_speaker": scenario(
            keys=[step(keys_of("a" * 74)), step(keys_of("b"), ["", "A:\\>" + "a" * 74], tone=True),
                  step(BACKSPACE + keys_of("c"), ["", "A:\\>" + "a" * 73 + "c"]),
                  step(keys_of("d"), tone=True), step(ENTER), step(EXIT)],
            rows=["", "A:\\>" + "a" * 73 + "c", "Bad command or file name", ""], cursor=(3, 0)),
        "exit_code_from_environment": scenario(
            setup=["SET ZUDU_EXIT_CODE=Zu1!"], cleanup=["SET ZUDU_EXIT_CODE="],
            keys=[step(line("zu1!")), step(line(" Zu1!")), step(line("Zu1!   "))],
            rows=["", "A:\\>zu1!", "Bad command or file name", "", "A:\\> Zu1!",
                  "Bad command or file name", ""], cursor=(6, 0)),
        "invalid_exit_code_refused": scenario(
            setup=["SET ZUDU_EXIT_CODE=abc"], cleanup=["SET ZUDU_EXIT_CODE="],
            rows=REFUSAL, cursor=(3, 0), code=2),
        "help": scenario(tail="/?", rows=HELP, cursor=(24, 0)),
        # Esc in a half-typed line blanks the screen and hides the cursor;
        # the key that wakes it is swallowed; the prompt comes back on row 1
        # of the empty screen.
        "esc_blanks_and_a_key_wakes": scenario(
            keys=[step(line("dir")), step(keys_of("abc") + ESC, BLANK),
                  step(keys_of("x"), PROMPT_ON_ROW_1), step(line("cd")), step(EXIT)],
            rows=["", "A:\\>cd", "Invalid directory", ""], cursor=(3, 0)),
    }
    for typed, answer in answers.items():
        table["answer_" + re.sub(r"\W+", "_", typed).strip("_")] = scenario(
            keys=[step(line(typed)), step(EXIT)],
            rows=["", "A:\\>" + typed] + answer + [""], cursor=(len(answer) + 2, 0))
    return table


def windows_group():
    # Under Windows the screen is cleared and the interpreter's VER stands at
    # the top: the rows and the cursor that FreeCOM's own VER leaves, run
    # first as ZUDU runs it (filled in as "ver").
    windows = ["A:\\FIX\\WINDOWS.COM"]
    return {
        "ver_of_the_interpreter": dict(scenario(), command="%COMSPEC% /C VER"),
        "windows_startup": scenario(
            setup=windows + ["CD \\GAMES"], cleanup=["CD \\"],
            keys=[step(line("dir")), step(EXIT)],
            rows=["ver", "A:\\WINDOWS>dir"] + listing("A:\\WINDOWS>") + [""], cursor=(6, 0)),
        "windows_wake_shows_ver_again": scenario(
            setup=windows, keys=[step(line("dir")), step(ESC, BLANK),
                                 step(keys_of("x"), ["ver", "A:\\WINDOWS>"]),
                                 step(line("a:")), step(EXIT)],
            rows=["ver", "A:\\WINDOWS>a:", "Invalid drive specification", ""], cursor=(3, 0)),
    }


def break_group(state):
    """Ctrl-C, Ctrl-Break and Ctrl-S at the prompt, in the middle of a line
    and on the blank screen neither end nor pause the decoy: the next line
    still gets its answer and the exit code still ends it."""
    setup = ["BREAK " + state]
    breaking = "1" if state == "ON" else "0"
    table = {}
    for key_name, key in (("ctrl_c", CTRL_C), ("ctrl_break", CTRL_BREAK), ("ctrl_s", CTRL_S)):
        places = {
            "at_the_prompt": [step(key, PROMPT_ON_ROW_1), step(line("dir"))],
            "mid_line": [step(keys_of("di"), ["", "A:\\>di"]), step(key, ["", "A:\\>di"]),
                         step(keys_of("r") + ENTER)],
            # Ctrl-C and Ctrl-S wake the screen like any other key, and are
            # swallowed. Ctrl-Break brings ZUDU no key at all: the screen
            # stays blank until the next one.
            "blanked": [step(ESC, BLANK)] + (
                [step(key, BLANK), step(keys_of("x"), PROMPT_ON_ROW_1)] if key == CTRL_BREAK
                else [step(key, PROMPT_ON_ROW_1)]) + [step(line("dir"))],
        }
        for place, keys in places.items():
            table["%s_%s" % (key_name, place)] = scenario(
                setup=setup, keys=keys + [step(EXIT)], rows=DIR_ROWS, cursor=(6, 0),
                breaking=breaking)
    # The other ways out give the settings back too (with BREAK ON, as every
    # scenario of the screens group shows).
    if state == "OFF":
        table["help"] = scenario(setup=setup, tail="/?", rows=HELP, cursor=(24, 0),
                                 breaking=breaking)
        table["invalid_exit_code_refused"] = scenario(
            setup=setup + ["SET ZUDU_EXIT_CODE=abc"], cleanup=["SET ZUDU_EXIT_CODE="],
            rows=REFUSAL, cursor=(3, 0), code=2, breaking=breaking)
    return table


def log_group():
    """On a floppy with no cluster free, where the log's file (made before,
    empty) can take no record: the decoy goes on as ever and says so after
    the end, with errorlevel 3. A log in a missing folder is refused."""
    return {
        "log_on_a_full_disk": scenario(
            setup=["SET ZUDU_LOG=A:\\Z.LOG"], cleanup=["SET ZUDU_LOG="],
            keys=[step(line("cd")), step(EXIT)],
            rows=["", "A:\\>cd", "Invalid directory",
                  "ZUDU: 3 log records could not be written to A:\\Z.LOG: Insufficient disk space"],
            cursor=(4, 0), code=3),
        "log_refused": scenario(
            setup=["SET ZUDU_LOG=A:\\NOPE\\Z.LOG"], cleanup=["SET ZUDU_LOG="],
            rows=["", "A:\\>ZUDU", "ZUDU: cannot open the log A:\\NOPE\\Z.LOG: Path not found"],
            cursor=(3, 0), code=2),
    }


def groups():
    return {"screens": screens_group(), "windows": windows_group(),
            "break_on": break_group("ON"), "break_off": break_group("OFF"), "log": log_group()}


def autoexec(scenarios):
    # QEMU draws out the first tone a machine plays by up to 20 ms: BEEP
    # plays it before the machine reports ready.
    lines = ["@echo off", "set PATH=A:\\FDOS;A:\\DOS", "prompt $P$G", "A:\\FIX\\EXITREC.COM",
             "A:\\FIX\\BEEP.COM", "ECHO [ready]", "A:\\FIX\\WAITKEY.COM"]
    for name, s in scenarios:
        lines += ["CLS"] + s["setup"] + ["A:\\FIX\\BRKSTATE.COM S > NUL"]
        if "command" in s:
            lines.append(s["command"])
        else:
            lines += ["echo on", "ZUDU" + (" " + s["tail"] if s["tail"] is not None else ""),
                      "@echo off"]
        lines += ["IF NOT ERRORLEVEL 1 ECHO [errorlevel 0]",
                  "IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO [errorlevel 1]",
                  "IF ERRORLEVEL 2 IF NOT ERRORLEVEL 3 ECHO [errorlevel 2]",
                  "IF ERRORLEVEL 3 ECHO [errorlevel 3]",
                  "A:\\FIX\\WAITKEY.COM", "A:\\FIX\\BRKSTATE.COM C",
                  "A:\\FIX\\WAITKEY.COM"] + s["cleanup"]
    lines.append("ECHO [done]")
    # The batch is in the PC's character set, its lines ended by CR LF.
    return ("\r\n".join(lines) + "\r\n").encode("cp437")


def expected_screen(rows):
    return [row.ljust(COLUMNS) for row in rows] + [" " * COLUMNS] * (ROWS - len(rows))


def compare_rows(got, rows, what):
    expected = expected_screen(rows)
    return ["%s row %2d: got      |%s|\n%s         expected |%s|"
            % (what, r, got[r].rstrip(), " " * len(what), expected[r].rstrip())
            for r in range(ROWS) if got[r] != expected[r]]


def with_ver(rows, ver):
    """`rows` with "ver" replaced by the rows of FreeCOM's VER."""
    result = []
    for row in rows:
        result += ver if row == "ver" else [row]
    return result


class Run:
    def __init__(self, pc, zudu, ver):
        self.pc = pc
        self.zudu = zudu
        self.ver = ver
        self.tones = []

    def deadline(self, seconds=STEP_S):
        return time.monotonic() + seconds

    def ended(self, screen):
        for row in screen.rows:
            if ERRORLEVEL.match(row):
                return "ZUDU has ended"
        return None

    def wait_for_zudu(self, what, seconds=STEP_S, poll=freedos_pc.POLL_S):
        """The screen once ZUDU waits for a key, read after it was seen
        waiting: one read before might have caught it still writing."""
        self.pc.wait(lambda screen: self.zudu.waiting(self.pc, screen), what,
                     self.deadline(seconds), fail_if=self.ended, poll=poll)
        return self.pc.screen()

    def record(self):
        """What EXITREC copied when the last program ended: the rows, the
        attributes, the cursor, the return code, the cursor shape and
        whether that program was ZUDU."""
        area = self.pc.memory(0x4F0, 6)
        if area[0:1] != b"X":
            raise Failure("EXITREC is not installed")
        offset, segment = struct.unpack_from("<HH", area, 2)
        size = ROWS * COLUMNS * 2
        data = self.pc.memory(segment * 16 + offset, size + 5 + 16)
        rows, attributes = text_of(data[:size])
        column, row, code, start, end = data[size:size + 5]
        was_zudu = data[size + 5:] == self.zudu.image[:16]
        return rows, attributes, (row, column), code, start << 8 | end, was_zudu

    def scenario(self, s):
        pc = self.pc
        failures = []
        recording = pc.start_recording()
        shape_before = None
        if "command" not in s:
            what = "ZUDU's first prompt"
            if s["keys"]:
                screen = self.wait_for_zudu(what)
                shape_before = screen.cursor_shape
            for number, (presses, rows, tone) in enumerate(s["keys"]):
                failures += self.check_sound(recording, False, what)
                recording = pc.start_recording()
                poll = TONE_POLL_S if tone else freedos_pc.POLL_S
                pc.press(*presses)
                pc.keys_delivered(self.deadline(), poll)
                if number == len(s["keys"]) - 1:
                    break
                what = "ZUDU to wait again after keys %d" % (number + 1)
                screen = self.wait_for_zudu(what, poll=poll)
                if rows is not None:
                    self.check_intermediate(screen, with_ver(rows, self.ver), what)
                failures += self.check_sound(recording, tone, what)
                recording = pc.start_recording()
        stop = pc.wait(lambda screen: any(ERRORLEVEL.match(r) for r in screen.rows),
                       "the errorlevel after the program", self.deadline())
        failures += self.check_sound(recording, False, "the end")
        rows, attributes, cursor, code, shape, was_zudu = self.record()
        level = [int(ERRORLEVEL.match(r).group(1)) for r in stop.rows if ERRORLEVEL.match(r)][0]
        if "command" in s:
            # FreeCOM's VER, as the Windows scenarios expect it at the top.
            self.ver[:] = [row.rstrip() for row in rows[:cursor[0]]]
            if cursor[1] != 0 or not any(r.startswith("FreeCom version") for r in self.ver):
                failures.append("no version text from VER:\n" + "\n".join(rows))
        elif not was_zudu:
            failures.append("ZUDU did not end with INT 21h 4Ch")
        else:
            failures += compare_rows(rows, with_ver(s["rows"], self.ver), "")
            expected_cursor = (s["cursor"][0] + (len(self.ver) - 1 if "ver" in s["rows"] else 0),
                               s["cursor"][1])
            if cursor != expected_cursor:
                failures.append("cursor at %s at the end, expected %s" % (cursor, expected_cursor))
            if attributes != {0x07}:
                failures.append("attributes other than 07h: %s" % sorted(attributes))
            if shape_before is not None and shape != shape_before:
                failures.append("cursor shape %04Xh at the end, %04Xh before" % (shape,
                                                                               shape_before))
            if code != s["code"]:
                failures.append("return code %d, expected %d" % (code, s["code"]))
            if level != s["code"]:
                failures.append("errorlevel %d after ZUDU, expected %d" % (level, s["code"]))
        pc.press(["spc"])
        settings = pc.wait(lambda screen: screen.find(SETTINGS)[0] is not None,
                           "BRKSTATE's comparison", self.deadline()).find(SETTINGS)[1]
        if settings.group(1, 2) != settings.group(3, 4) or settings.group(3) != s["breaking"]:
            failures.append("break settings after ZUDU: BREAK=%s INT 1Bh %s; before: BREAK=%s "
                            "INT 1Bh %s; expected BREAK=%s"
                            % (settings.groups() + (s["breaking"],)))
        if failures:
            raise Failure("\n".join(failures) + "\nscreen at the end:\n" + shown(rows))
        # On to the next scenario, whose CLS clears this one away.
        pc.press(["spc"])
        pc.wait(lambda screen: screen.find(SETTINGS)[0] is None or screen.find(r"^\[done\]")[0],
                "the next scenario", self.deadline())

    def check_intermediate(self, screen, rows, what):
        failures = compare_rows(screen.rows, rows, "")
        # A start line with bit 5 set, or below the end line, shows no cursor
        # on a VGA; nor does a cursor beyond the last row or column.
        start, end = screen.cursor_shape >> 8, screen.cursor_shape & 0xFF
        hidden = bool(start & 0x20) or start > end
        parked = screen.cursor[0] >= ROWS or screen.cursor[1] >= COLUMNS
        if not rows and not (hidden and parked):
            failures.append("the cursor is not hidden and parked off the blank screen")
        if rows and (hidden or parked):
            failures.append("the cursor is not shown")
        if failures:
            raise Failure("waiting for %s:\n%s\n%s" % (what, "\n".join(failures), screen.shown()))

    def check_sound(self, recording, tone, what):
        self.pc.stop_recording()
        found = sound(recording)
        if not tone:
            return [] if found is None else ["the speaker sounded before %s: %.0f Hz for %.0f ms"
                                             % (what, found[0], found[1] * 1000)]
        if found is None:
            return ["no tone before %s" % what]
        frequency, length = found
        self.tones.append("%.0f Hz %.0f ms" % (frequency, length * 1000))
        if TONE_HZ[0] <= frequency <= TONE_HZ[1] and TONE_S[0] <= length <= TONE_S[1]:
            return []
        return ["before %s, a tone of %.0f Hz for %.0f ms, expected %d to %d Hz for %.0f to %.0f ms"
                % (what, frequency, length * 1000, TONE_HZ[0], TONE_HZ[1], TONE_S[0] * 1000,
                   TONE_S[1] * 1000)]


def run_group(name, zudu_path, fixtures, image, only=None):
    zudu = Zudu(zudu_path)
    table = [(n, s) for n, s in groups()[name].items() if not only or n in only]
    files = {"DOS\\ZUDU.COM": zudu_path, "GAMES\\README.TXT": b"games\r\n"}
    if name == "log":
        files["Z.LOG"] = b""
    for fixture in ("EXITREC.COM", "BRKSTATE.COM", "WAITKEY.COM", "BEEP.COM", "WINDOWS.COM"):
        files["FIX\\" + fixture] = os.path.join(fixtures, fixture)
    failed = []
    ver = []
    remaining = table
    started = time.monotonic()
    machines = 0
    tones = []
    while remaining:
        files["AUTOEXEC.BAT"] = autoexec(remaining)
        machines += 1
        with FreeDosPc(image, files, name, full=name == "log") as pc:
            run = Run(pc, zudu, ver)
            pc.wait(lambda screen: screen.find(r"^\[ready\]")[0] is not None, "the machine",
                    time.monotonic() + BOOT_S)
            pc.press(["spc"])
            done = 0
            for index, (scenario_name, s) in enumerate(remaining):
                done = index + 1
                try:
                    run.scenario(s)
                    print("ok   %s" % scenario_name)
                except Failure as failure:
                    print("FAIL %s: %s" % (scenario_name, failure))
                    failed.append(scenario_name)
                    break
                finally:
                    tones += run.tones
                    run.tones = []
            remaining = remaining[done:]
        sys.stdout.flush()
    if tones:
        print("tones measured: " + ", ".join(tones))
    print("%d scenarios on %d machine%s in %.1f s; %d failed%s"
          % (len(table), machines, "" if machines == 1 else "s", time.monotonic() - started,
             len(failed), (": " + ", ".join(failed)) if failed else ""))
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--run")
    parser.add_argument("--zudu")
    parser.add_argument("--fixtures")
    parser.add_argument("--only", nargs="*", help="these scenarios of the group")
    args = parser.parse_args()
    if args.list:
        print(";".join(groups()))
        return 0
    image = os.environ.get("ZUDU_FREEDOS_IMAGE", "")
    missing = [tool for tool in ("qemu-system-i386", "mcopy", "mmd") if not shutil.which(tool)]
    if not image or not os.path.isfile(image) or missing:
        print("skipped: set ZUDU_FREEDOS_IMAGE to a FreeDOS boot floppy (as .ci/run does) and "
              "install qemu-system-x86 and mtools to run it%s"
              % ((" (%s not found)" % (image or ", ".join(missing))) if image or missing else ""))
        return SKIPPED
    return run_group(args.run, args.zudu, args.fixtures, image, args.only)


if __name__ == "__main__":
    sys.exit(main())
