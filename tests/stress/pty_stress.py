#!/usr/bin/env python3
"""Throws 1 MiB of seeded random terminal input at zudu in a pseudo-terminal,
at full speed: control bytes, escape sequences cut short, mouse reports in
both encodings, bracketed pastes, invalid UTF-8. Then types the exit code.
The program must still be there after the flood, end with status 0 on the
exit code, and leave the terminal modes exactly as it found them.

Every key after the flood waits for what it must follow (a fresh prompt, the
code's echo) and for zudu to sleep in its wait for input: a prompt discards
the keys typed ahead of it, so a key sent a moment early would be lost."""

import argparse
import fcntl
import os
import random
import select
import signal
import struct
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import zudu_process  # noqa: E402

FLOOD_BYTES = 1 << 20
EXIT_CODE = b"####"
PROMPT = b"C:\\>"  # zudu runs in /
DEADLINE = 15.0  # seconds any awaited output may take


def random_chunk(rng):
    """One piece of hostile input. Never a '#', so the flood itself can never
    type the exit code."""
    kind = rng.randrange(10)
    if kind == 0:  # control bytes, Ctrl-C, Ctrl-Z, Ctrl-\ and Ctrl-S among them
        return bytes(rng.choice([0, 3, 4, 9, 13, 17, 19, 26, 27, 28, 127]) for _ in range(rng.randrange(1, 8)))
    if kind == 1:  # an escape sequence, often cut short
        seq = rng.choice([b"\x1b[A", b"\x1b[1;5C", b"\x1bOP", b"\x1b[15~", b"\x1b[24;2~", b"\x1b[Z",
                          b"\x1b[[A", b"\x1b[200~", b"\x1b[201~", b"\x1b]0;title\x07", b"\x1bP1$r\x1b\\"])
        return seq[: rng.randrange(1, len(seq) + 1)]
    if kind == 2:  # SGR mouse report, sometimes cut short
        report = b"\x1b[<%d;%d;%d%c" % (rng.choice([0, 1, 2, 3, 32, 35, 64, 65]), rng.randrange(0, 300),
                                       rng.randrange(0, 300), rng.choice(b"Mm"))
        return report[: rng.randrange(3, len(report) + 1)]
    if kind == 3:  # X10 mouse report
        return b"\x1b[M" + bytes(rng.randrange(32, 256) for _ in range(3))
    if kind == 4:  # a bracketed paste
        body = bytes(rng.randrange(32, 127) for _ in range(rng.randrange(0, 200))).replace(b"#", b"x")
        return b"\x1b[200~" + body + b"\x1b[201~"
    if kind == 5:  # invalid or unusual UTF-8
        return rng.choice([b"\xff", b"\xc3", b"\xe2\x82", b"\xf0\x9f\x98\x80", b"\xc3\xa9", b"\xed\xa0\x80",
                           b"\x80\x80", b"\xc0\xaf"])
    if kind == 6:  # raw random bytes
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 16))).replace(b"#", b"x")
    # printable text, Enter now and then
    text = bytes(rng.randrange(32, 127) for _ in range(rng.randrange(1, 30))).replace(b"#", b"x")
    return text + (b"\r" if rng.random() < 0.3 else b"")


def flood(rng, size):
    parts, total = [], 0
    while total < size:
        chunk = random_chunk(rng)
        parts.append(chunk)
        total += len(chunk)
    return b"".join(parts)[:size]


class Terminal:
    """The master side of a pseudo-terminal with zudu on the slave side."""

    def __init__(self, program):
        program = os.path.abspath(program)
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.modes_before = termios.tcgetattr(slave)
        self.slave_name = os.ttyname(slave)
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.close(self.master)
            os.chdir("/")
            env = dict(os.environ, TERM="xterm-256color")
            env.pop("ZUDU_EXIT_CODE", None)
            os.execve(program, [program], env)
        self.slave = slave  # kept open to read the modes after the end
        os.set_blocking(self.master, False)
        self.output = bytearray()

    def pump(self, timeout):
        """Reads what zudu wrote; answers its cursor position query."""
        readable, _, _ = select.select([self.master], [], [], timeout)
        if not readable:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        if b"\x1b[6n" in data:
            os.write(self.master, b"\x1b[1;1R")
        self.output += data
        return bool(data)

    def send_all(self, data):
        view = memoryview(data)
        while view:
            _, writable, _ = select.select([], [self.master], [], 0.01)
            if writable:
                try:
                    view = view[os.write(self.master, view[:4096]):]
                except BlockingIOError:
                    pass
            while self.pump(0):
                pass

    def settle(self, quiet=0.3, limit=10.0):
        """Reads until zudu has been quiet for `quiet` seconds."""
        deadline = time.monotonic() + limit
        last = time.monotonic()
        while time.monotonic() < deadline:
            if self.pump(0.05):
                last = time.monotonic()
            elif time.monotonic() - last >= quiet:
                return

    def await_output(self, since, wanted, what):
        """Reads until `wanted` is in the output from offset `since` on and
        zudu sleeps in its wait for input; False when that never comes."""
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline:
            self.pump(0.01)
            if wanted in self.output[since:] and zudu_process.waits_for_input(self.pid):
                return True
        print("no %s: zudu wrote %r at the end" % (what, bytes(self.output[-200:])))
        return False

    def alive(self):
        return os.waitpid(self.pid, os.WNOHANG) == (0, 0)

    def wait(self, limit):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            self.pump(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return status
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("--seeds", type=int, nargs="+", default=[1])
    parser.add_argument("--bytes", type=int, default=FLOOD_BYTES)
    args = parser.parse_args()
    return 1 if any([flood_once(args.program, seed, args.bytes) for seed in args.seeds]) else 0


def flood_once(program, seed, size):
    """One flood; True when it found a fault."""
    rng = random.Random(seed)
    data = flood(rng, size)
    terminal = Terminal(program)
    terminal.await_output(0, PROMPT, "first prompt")

    started = time.monotonic()
    terminal.send_all(data)
    terminal.settle()
    seconds = time.monotonic() - started

    failures = []
    if not terminal.alive():
        failures.append("zudu did not survive the flood")
    elif not terminal.await_output(len(terminal.output), b"", "wait for input after the flood"):
        failures.append("zudu did not come to wait for input after the flood")
    else:
        # Whatever state the flood left (a half line, a blank screen), two
        # Enters bring a fresh prompt; the exit code is typed on it.
        fresh = len(terminal.output)
        terminal.send_all(b"\r")
        ready = terminal.await_output(fresh, PROMPT, "prompt after the first Enter")
        fresh = len(terminal.output)
        terminal.send_all(b"\r")
        ready = ready and terminal.await_output(fresh, PROMPT, "prompt after the second Enter")
        if ready:
            terminal.send_all(EXIT_CODE)
            ready = terminal.await_output(fresh, PROMPT + EXIT_CODE, "exit code on the fresh prompt")
        if ready:
            terminal.send_all(b"\r")
        status = terminal.wait(10) if ready else None
        if status is None:
            failures.append("zudu did not end on the exit code")
        elif not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            failures.append(f"zudu ended with wait status {status:#x}, not exit status 0")
    if termios.tcgetattr(terminal.slave) != terminal.modes_before:
        failures.append("the terminal modes differ from those before the run")

    print(f"flood: {len(data)} bytes, seed {seed}, absorbed in {seconds:.2f} s "
          f"({len(data) / seconds / 1024:.0f} KiB/s); zudu wrote {len(terminal.output)} bytes")
    for failure in failures:
        print("FAILED:", failure)
    return bool(failures)


if __name__ == "__main__":
    sys.exit(main())
