#!/usr/bin/env python3
"""The teletype table on DOS: ZUDU.COM's console must write every case of
teletype/teletype_cases.h as the simulated PC does, cell for cell, and leave
the cursor where the simulated PC leaves it.

TTYTABLE.COM, a test build of ZUDU.COM's console, runs one case a run; the
rig copies the screen the moment it ends. In DOSBox (--dosbox) one machine
runs every case in turn under RIG.COM, SAVE.COM writing each record to a
file of its own; on the FreeDOS kernel under QEMU (--freedos) EXITREC.COM
keeps the record in memory, read while WAITKEY.COM holds the batch.

    teletype_table.py --dosbox --simulated TOOL --program TTYTABLE.COM --fixtures DIR
    teletype_table.py --freedos --simulated TOOL --program TTYTABLE.COM --fixtures DIR

The FreeDOS floppy image comes from the environment variable ZUDU_FREEDOS_IMAGE.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

# The modules imported from the source tree leave no bytecode in it.
sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "freedos"))

import dosbox_scenarios  # noqa: E402

ROWS, COLUMNS = 25, 80
SKIPPED = 77
BOOT_S = 30
STEP_S = 10


class Case:
    """A case as the simulated PC leaves it: its number, its name, the
    cursor (row, column) and the cells, two bytes each (character and
    attribute), row by row."""

    def __init__(self, line):
        number, self.name, row, column, cells = line.split()
        self.number = int(number)
        self.cursor = (int(row), int(column))
        self.cells = bytes.fromhex(cells)


def simulated_cases(tool):
    output = subprocess.run([tool], capture_output=True, text=True, check=True, timeout=60).stdout
    return [Case(line) for line in output.splitlines()]


def rows_of(cells):
    return ["".join(chr(cells[(r * COLUMNS + c) * 2]) for c in range(COLUMNS)).rstrip()
            for r in range(ROWS)]


def compare(case, cells, cursor, code):
    """What differs between the simulated PC's screen and DOS's, as lines."""
    failures = []
    if code != 0:
        failures.append("return code %d" % code)
    if cells != case.cells:
        expected, got = rows_of(case.cells), rows_of(cells)
        for r in range(ROWS):
            if got[r] != expected[r]:
                failures.append("row %2d: DOS       |%s|\n        simulated |%s|"
                                % (r, got[r], expected[r]))
        attributes = {cells[i] for i in range(1, len(cells), 2)}
        expected_attributes = {case.cells[i] for i in range(1, len(case.cells), 2)}
        if attributes != expected_attributes:
            failures.append("attributes %s, simulated %s"
                            % (sorted(attributes), sorted(expected_attributes)))
        if not failures:
            failures.append("the cells differ")
    if cursor != case.cursor:
        failures.append("cursor at %s, simulated at %s" % (cursor, case.cursor))
    return failures


def report(results):
    failed = [name for name, failures in results if failures]
    for name, failures in results:
        print(("FAIL %s:\n  " % name + "\n  ".join(failures)) if failures else "ok   %s" % name)
    print("%d cases; %d failed%s" % (len(results), len(failed),
                                     (": " + ", ".join(failed)) if failed else ""))
    return 1 if failed else 0


def run_dosbox(cases, program, fixtures, dosbox):
    folder = tempfile.mkdtemp(prefix="zudu-dosbox-teletype-")
    try:
        for sub in ("c/FIX", "home"):
            os.makedirs(os.path.join(folder, sub))
        for fixture in ("RIG.COM", "SAVE.COM"):
            shutil.copy(os.path.join(fixtures, fixture), os.path.join(folder, "c/FIX", fixture))
        shutil.copy(program, os.path.join(folder, "c/FIX/TTYTABLE.COM"))
        open(os.path.join(folder, "c/KEYS.BIN"), "wb").close()
        lines = ["@echo off", 'mount c "%s"' % os.path.join(folder, "c"), "C:",
                 "C:\\FIX\\RIG.COM C:\\KEYS.BIN"]
        for case in cases:
            lines += ["C:\\FIX\\TTYTABLE.COM %d" % case.number, "C:\\FIX\\SAVE.COM",
                      "ren C:\\RECORD.BIN T%d.BIN" % case.number]
        lines.append("exit")
        with open(os.path.join(folder, "dosbox.conf"), "w") as conf:
            conf.write("[cpu]\ncycles=auto\n[mixer]\nnosound=true\n[autoexec]\n"
                       + "\n".join(lines) + "\n")
        finished = dosbox_scenarios.run_dosbox(dosbox, folder)
        header = struct.calcsize(dosbox_scenarios.RECORD_HEADER)
        results = []
        for case in cases:
            path = os.path.join(folder, "c/T%d.BIN" % case.number)
            if not os.path.exists(path):
                with open(os.path.join(folder, "dosbox.log")) as log:
                    results.append((case.name, ["no record%s; DOSBox said:\n%s" % (
                        "" if finished else " (DOSBox had not ended after %d s)"
                        % dosbox_scenarios.TIMEOUT_S, log.read())]))
                continue
            with open(path, "rb") as record_file:
                record = record_file.read()
            height, width, page, count, row, column, code = struct.unpack_from(
                "<BBBHBBB", record)
            if (height, width, page, count) != (ROWS, COLUMNS, 0, ROWS * COLUMNS):
                results.append((case.name, ["a screen of %d by %d cells on page %d"
                                            % (height, width, page)]))
                continue
            cells = record[header:header + count * 2]
            results.append((case.name, compare(case, cells, (row, column), code)))
        return report(results)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run_freedos(cases, program, fixtures, image):
    from freedos_pc import Failure, FreeDosPc  # noqa: E402
    with open(program, "rb") as f:
        program_start = f.read(16)
    lines = ["@echo off", "A:\\FIX\\EXITREC.COM", "ECHO [ready]", "A:\\FIX\\WAITKEY.COM"]
    for case in cases:
        lines += ["A:\\FIX\\TTYTABLE.COM %d" % case.number, "A:\\FIX\\WAITKEY.COM"]
    lines.append("ECHO [done]")
    files = {"AUTOEXEC.BAT": ("\r\n".join(lines) + "\r\n").encode("ascii"),
             "FIX\\TTYTABLE.COM": program}
    for fixture in ("EXITREC.COM", "WAITKEY.COM"):
        files["FIX\\" + fixture] = os.path.join(fixtures, fixture)
    results = []
    with FreeDosPc(image, files, "teletype") as pc:
        def rig():
            area = pc.memory(0x4F0, 6)
            if area[0:1] != b"X":
                raise Failure("EXITREC is not installed")
            offset, segment = struct.unpack_from("<HH", area, 2)
            return area[1], segment * 16 + offset

        size = ROWS * COLUMNS * 2

        def recorded(ended):
            """TTYTABLE's record, once it is whole: EXITREC counts the
            program first and copies its first bytes last."""
            count, address = rig()
            if (count - ended) % 256 < 2:
                return None
            data = pc.memory(address, size + 5 + 16)
            return data if data[size + 5:] == program_start else None

        pc.wait(lambda screen: screen.find(r"^\[ready\]")[0] is not None, "the machine",
                time.monotonic() + BOOT_S)
        for case in cases:
            ended, _ = rig()
            # WAITKEY ends, then TTYTABLE: two programs more.
            pc.press(["spc"])
            pc.wait(lambda screen: recorded(ended) is not None,
                    "case %s to end" % case.name, time.monotonic() + STEP_S)
            data = recorded(ended)
            column, row, code = data[size:size + 3]
            results.append((case.name, compare(case, data[:size], (row, column), code)))
    return report(results)


def main():
    parser = argparse.ArgumentParser()
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--dosbox", action="store_true")
    where.add_argument("--freedos", action="store_true")
    parser.add_argument("--simulated", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--fixtures", required=True)
    args = parser.parse_args()
    cases = simulated_cases(args.simulated)
    if args.dosbox:
        dosbox = shutil.which("dosbox")
        if dosbox is None:
            print("dosbox is not installed (tools/install-deps installs it)")
            return 1
        return run_dosbox(cases, args.program, args.fixtures, dosbox)
    image = os.environ.get("ZUDU_FREEDOS_IMAGE", "")
    missing = [tool for tool in ("qemu-system-i386", "mcopy", "mmd") if not shutil.which(tool)]
    if not image or not os.path.isfile(image) or missing:
        print("skipped: set ZUDU_FREEDOS_IMAGE to a FreeDOS boot floppy and install "
              "qemu-system-x86 and mtools to run it")
        return SKIPPED
    return run_freedos(cases, args.program, args.fixtures, image)


if __name__ == "__main__":
    sys.exit(main())
