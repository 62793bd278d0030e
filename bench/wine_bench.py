#!/usr/bin/env python3
"""Measures zudu.exe under Wine against Wine's own cmd.exe, in the same run,
each in an 80x25 tmux pane (Wine draws a console program's window on the
terminal it starts in):

  peer: wine cmd.exe, at its prompt

Figures: start to the full first prompt (median of several starts; Wine's
start-up is most of it), and the CPU time of the program's process and of
the console's (conhost.exe) over a stretch of idling at the prompt, and for
zudu.exe also with the screen blanked. The decoy waits on the console's
input handle, so idling should cost it nothing.

    bench/wine_bench.py [--zudu build/windows/zudu.exe] [--starts 5] [--idle 5]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "windows"))
import wine_e2e  # noqa: E402  (the tmux pane that runs a Windows program)

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def processes_named(fragment):
    """Pids of the processes whose command line holds `fragment`."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if fragment in command and "tmux" not in command:
            pids.append(int(entry))
    return pids


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def idle_cost(pids, seconds):
    """CPU seconds each of `pids` spends while nobody types."""
    before = [cpu_seconds(pid) for pid in pids]
    time.sleep(seconds)
    return [cpu_seconds(pid) - start for pid, start in zip(pids, before)]


def first_prompt(pane, program, arguments, ready):
    """Seconds from start to the screen `ready` waits for."""
    started = time.perf_counter()
    pane.start(program, *arguments)
    pane.wait_for(ready, "the first prompt")
    return time.perf_counter() - started


def measure(prefix, program, arguments, ready, name, starts, idle, blank):
    pane = wine_e2e.Pane(prefix)
    try:
        times = [first_prompt(pane, program, arguments, ready) for _ in range(starts)]
        pids = processes_named(name)[:1] + processes_named("conhost.exe")[-1:]
        figures = {"start": statistics.median(times), "idle": idle_cost(pids, idle)}
        if blank:
            pane.keys("Escape")
            pane.wait_for(lambda s: not any(s), "a blank screen")
            figures["blank"] = idle_cost(pids, idle)
        return figures
    finally:
        pane.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zudu", default="build/windows/zudu.exe")
    parser.add_argument("--starts", type=int, default=5)
    parser.add_argument("--idle", type=float, default=5.0)
    args = parser.parse_args()
    zudu = os.path.abspath(args.zudu)

    with tempfile.TemporaryDirectory(prefix="zudu-wine-bench-") as prefix:
        environment = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
        subprocess.run(["wine", "wineboot", "-i"], env=environment, check=True,
                       capture_output=True)
        try:
            decoy = measure(prefix, zudu, [],
                            lambda s: s[2] == wine_e2e.PROMPT, "zudu.exe",
                            args.starts, args.idle, blank=True)
            peer = measure(prefix, "cmd.exe", [],
                           lambda s: any(row.endswith(">") for row in s), "cmd.exe",
                           args.starts, args.idle, blank=False)
        finally:
            subprocess.run(["wineserver", "-k"], env=environment)

    print("start to the first prompt (median of %d): zudu.exe %.2f s, cmd.exe %.2f s, ratio %.2f"
          % (args.starts, decoy["start"], peer["start"], decoy["start"] / peer["start"]))
    print("CPU over %.0f s idle at the prompt: zudu.exe %.3f s (its console %.3f s), "
          "cmd.exe %.3f s (its console %.3f s)"
          % (args.idle, decoy["idle"][0], decoy["idle"][-1], peer["idle"][0], peer["idle"][-1]))
    print("CPU over %.0f s blanked: zudu.exe %.3f s (its console %.3f s)"
          % (args.idle, decoy["blank"][0], decoy["blank"][-1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
