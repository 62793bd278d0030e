#!/usr/bin/env python3
"""Measures zudu against the prompt a user would write instead, in the same
run, each in its own 80x25 pseudo-terminal that this script plays:

  peer: bash -c 'while :; do read -rp "C:\\>" l; echo "Bad command or file name"; echo; done'

Figures: spawn to the full first prompt (median of several starts), the echo
latency of one printable key (median and p90 over many keys), the bytes
written per echoed key, CPU time and wake-ups (voluntary context switches)
over 5 s idle at the prompt and 5 s with the screen blanked (zudu only: the
peer cannot blank), and the peak resident set size. zudu is measured twice:
as it is, and with the owner's log set (ZUDU_LOG, a file in a scratch
folder), which must cost nothing while idle.

    bench/terminal_bench.py [--zudu build/zudu] [--keys 300] [--starts 15] [--idle 5]
"""

import argparse
import fcntl
import os
import select
import signal
import statistics
import struct
import shutil
import sys
import tempfile
import termios
import time

PROMPT = b"C:\\>"
PEER = ["bash", "--norc", "--noprofile", "-c",
        'while :; do read -rp "C:\\>" l; echo "Bad command or file name"; echo; done']
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class Program:
    """A program on the slave side of a pseudo-terminal; this script is the
    terminal and answers the cursor position query as a terminal would."""

    def __init__(self, command, environment):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.spawned_at = time.perf_counter()
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.close(self.master)
            os.chdir("/")
            env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "HOME": "/tmp"}
            os.execvpe(command[0], command, dict(env, **environment))
        os.close(slave)
        self.output = bytearray()

    def read(self, timeout):
        """Reads what has come within `timeout` seconds; answers CSI 6n."""
        if not select.select([self.master], [], [], timeout)[0]:
            return b""
        data = os.read(self.master, 65536)
        if b"\x1b[6n" in data:
            os.write(self.master, b"\x1b[1;1R")
        self.output += data
        return data

    def read_until(self, needle, limit=10.0):
        deadline = time.perf_counter() + limit
        start = len(self.output)
        while needle not in self.output[start:]:
            if time.perf_counter() > deadline:
                raise RuntimeError("no %r in %r" % (needle, bytes(self.output[-200:])))
            self.read(0.05)

    def settle(self, quiet=0.1):
        while self.read(quiet):
            pass

    def send(self, data):
        os.write(self.master, data)

    def cpu_and_wakeups(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        cpu_seconds = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime + stime
        return cpu_seconds, self.status_field("voluntary_ctxt_switches")

    def status_field(self, name):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return int(line.split()[1])
        return 0

    def close(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.master)


def time_to_prompt(command, environment, starts):
    times = []
    for _ in range(starts):
        program = Program(command, environment)
        program.read_until(PROMPT)
        times.append((time.perf_counter() - program.spawned_at) * 1000)
        program.close()
    return statistics.median(times)


def measure_echo(program, keys):
    """Types printable keys one at a time, each after the echo of the one
    before; a new line every 40 keys keeps the line from filling up."""
    latencies, written = [], 0
    for index in range(keys):
        if index and index % 40 == 0:
            program.send(b"\r")
            program.read_until(PROMPT)
            program.settle(0.05)
        character = bytes([ord("a") + index % 26])
        before = len(program.output)
        sent_at = time.perf_counter()
        program.send(character)
        while character not in program.output[before:]:
            program.read(1.0)
        latencies.append((time.perf_counter() - sent_at) * 1000)
        program.settle(0.005)
        written += len(program.output) - before
    latencies.sort()
    return statistics.median(latencies), latencies[int(len(latencies) * 0.9)], written / keys


def measure_idle(program, seconds):
    program.settle(0.2)
    cpu_before, wakeups_before = program.cpu_and_wakeups()
    deadline = time.perf_counter() + seconds
    while time.perf_counter() < deadline:
        program.read(deadline - time.perf_counter())
    cpu_after, wakeups_after = program.cpu_and_wakeups()
    return (cpu_after - cpu_before) * 1000, wakeups_after - wakeups_before


def run(command, args, can_blank, environment=None):
    environment = environment or {}
    figures = {"start-up to full prompt (ms)": time_to_prompt(command, environment, args.starts)}
    program = Program(command, environment)
    try:
        program.read_until(PROMPT)
        program.settle(0.2)
        median, p90, per_key = measure_echo(program, args.keys)
        figures["echo latency, median (ms)"] = median
        figures["echo latency, p90 (ms)"] = p90
        figures["bytes written per echoed key"] = per_key
        cpu, wakeups = measure_idle(program, args.idle)
        figures["CPU over %g s idle at the prompt (ms)" % args.idle] = cpu
        figures["wake-ups over %g s idle at the prompt" % args.idle] = wakeups
        if can_blank:
            program.send(b"\x1b")
            program.read_until(b"\x1b[2J")
            cpu, wakeups = measure_idle(program, args.idle)
        else:
            cpu, wakeups = None, None
        figures["CPU over %g s blanked (ms)" % args.idle] = cpu
        figures["wake-ups over %g s blanked" % args.idle] = wakeups
        figures["peak RSS (KiB)"] = program.status_field("VmHWM")
    finally:
        program.close()
    return figures


def show(value):
    if value is None:
        return "n/a"
    if isinstance(value, int):
        return str(value)
    return "%.3f" % value if value < 10 else "%.1f" % value


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--zudu", default=os.path.join(here, "..", "build", "zudu"))
    parser.add_argument("--keys", type=int, default=300)
    parser.add_argument("--starts", type=int, default=15)
    parser.add_argument("--idle", type=float, default=5.0)
    args = parser.parse_args()

    zudu = run([os.path.abspath(args.zudu)], args, can_blank=True)
    scratch = tempfile.mkdtemp(prefix="zudu-bench-")
    try:
        logged = run([os.path.abspath(args.zudu)], args, can_blank=True,
                     environment={"ZUDU_LOG": os.path.join(scratch, "zudu.log")})
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    peer = run(PEER, args, can_blank=False)

    width = max(len(name) for name in zudu)
    print("%-*s %12s %12s %12s %10s" % (width, "", "zudu", "with a log", "peer", "zudu/peer"))
    for name in zudu:
        mine, theirs = zudu[name], peer[name]
        ratio = "n/a" if mine is None or not theirs else "%.2f" % (mine / theirs)
        print("%-*s %12s %12s %12s %10s" % (width, name, show(mine), show(logged[name]),
                                             show(theirs), ratio))
    return 0


if __name__ == "__main__":
    sys.exit(main())
