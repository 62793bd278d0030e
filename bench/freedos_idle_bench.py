#!/usr/bin/env python3
"""The idle cost of ZUDU.COM on the FreeDOS kernel under QEMU (TCG), in one
run on one machine: the CPU time of the emulator process over a few seconds
at ZUDU's prompt, with the screen blanked, and at FreeCOM's own prompt once
ZUDU has ended, as a share of one core, with the ratios to FreeCOM's prompt.
Target: no more than 2% of a core at ZUDU's prompt and blanked. The CPU time
comes in the host's clock ticks of 10 ms: 0.2% of a core over 5 s.

    bench/freedos_idle_bench.py [--zudu build/dos/ZUDU.COM] [--image FLOPPY] [--idle 5]

The floppy image defaults to the environment variable ZUDU_FREEDOS_IMAGE; without
one the benchmark is skipped (status 77). The test command runs it as the CTest
case freedos_idle_bench, which fails only when the figures cannot be measured;
they stand in CTest's log.
"""

import argparse
import os
import sys
import time

# The modules imported from the source tree leave no bytecode in it.
sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "freedos"))

from freedos_pc import FreeDosPc, Zudu  # noqa: E402

TARGET = 0.02
DEADLINE_S = 30


def idle_share(pc, seconds):
    """The share of one core the emulator used over `seconds` of idling."""
    cpu_before, wall_before = pc.cpu_seconds(), time.monotonic()
    time.sleep(seconds)
    return (pc.cpu_seconds() - cpu_before) / (time.monotonic() - wall_before)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zudu", default=os.path.join(here, "..", "build", "dos", "ZUDU.COM"))
    parser.add_argument("--image", default=os.environ.get("ZUDU_FREEDOS_IMAGE"))
    parser.add_argument("--idle", type=float, default=5.0)
    args = parser.parse_args()
    if not args.image:
        # 77: what CTest takes for a skipped run.
        print("skipped: set ZUDU_FREEDOS_IMAGE (or --image) to a FreeDOS boot floppy")
        return 77
    zudu = Zudu(args.zudu)
    batch = b"@echo off\r\nset PATH=A:\\FDOS\r\nprompt $P$G\r\nCLS\r\nA:\\ZUDU.COM\r\n"
    with FreeDosPc(args.image, {"ZUDU.COM": args.zudu, "AUTOEXEC.BAT": batch}, "bench") as pc:
        def deadline():
            return time.monotonic() + DEADLINE_S

        def zudu_waits(showing=lambda screen: True):
            # The screen is read again once ZUDU is seen waiting: it may
            # have been still writing when it was read before.
            return lambda screen: zudu.waiting(pc, screen) and showing(pc.screen())

        pc.wait(zudu_waits(), "ZUDU's prompt", deadline())
        at_prompt = idle_share(pc, args.idle)
        pc.press(["esc"])
        pc.keys_delivered(deadline())
        pc.wait(zudu_waits(lambda screen: not screen.text().strip()), "the blank screen",
                deadline())
        blanked = idle_share(pc, args.idle)
        pc.type("x")
        pc.keys_delivered(deadline())
        pc.wait(zudu_waits(lambda screen: screen.rows[1].startswith("A:\\>")),
                "ZUDU's prompt after waking", deadline())
        pc.type("####")
        pc.press(["ret"])
        # The batch ends and FreeCOM prompts on the row below ZUDU's last.
        pc.wait(lambda screen: screen.rows[screen.cursor[0]].rstrip() == "A:\\>"
                and screen.cursor[1] == 4, "FreeCOM's prompt", deadline())
        freecom = idle_share(pc, args.idle)
    print("CPU of the emulator over %.0f s idle, as a share of one core (target for ZUDU: %.0f%%)"
          % (args.idle, TARGET * 100))
    print("%-22s %10s %18s" % ("", "CPU", "ratio to FreeCOM"))
    for name, share in (("ZUDU's prompt", at_prompt), ("ZUDU blanked", blanked),
                        ("FreeCOM's prompt", freecom)):
        met = "" if name.startswith("FreeCOM") else ("  within target" if share <= TARGET
                                                     else "  OVER TARGET")
        print("%-22s %9.2f%% %18.4f%s" % (name, share * 100, share / freecom, met))
    return 0


if __name__ == "__main__":
    sys.exit(main())
