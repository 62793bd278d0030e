"""What a running zudu is doing, read from /proc (Linux).

The end-to-end suites send a key only to a zudu that sleeps in its wait for
input: between printing a prompt and that wait it discards the keys typed
ahead, as DOS does, so a key that arrived a moment too early would be lost.
The discard never sleeps, so a sleeping zudu is past it."""

import os
import platform

# poll(2) and ppoll(2) by machine: zudu's wait for input is poll with no
# timeout (-1), or ppoll with no timespec.
POLL_CALLS = {"x86_64": (7, 271), "aarch64": (None, 73), "i686": (168, 309)}


def stat_fields(pid):
    """The fields of /proc/PID/stat: the name, then the state letter and
    the rest from the parent's pid on; None once the process is gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            text = stat.read()
    except (FileNotFoundError, ProcessLookupError):
        return None
    name = text[text.index("(") + 1:text.rindex(")")]
    return [name] + text[text.rindex(")") + 1:].split()


def state(pid):
    """The process's state letter (R, S, D, Z...), or None once it is gone."""
    fields = stat_fields(pid)
    return fields[1] if fields else None


def environment(pid):
    """The process's environment as a list of NAME=value, empty when it
    cannot be read (gone, or another user's)."""
    try:
        with open("/proc/%d/environ" % pid, "rb") as environ:
            return environ.read().decode(errors="replace").split("\0")
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return []


def decoy_at_home(home):
    """The pid of the zudu running with HOME set to `home`, or None: not its
    guard, a zudu whose parent is the decoy."""
    zudus = {}
    for entry in os.listdir("/proc"):
        fields = stat_fields(int(entry)) if entry.isdigit() else None
        if fields and fields[0] == "zudu" and "HOME=" + home in environment(int(entry)):
            zudus[int(entry)] = int(fields[2])  # its parent
    decoys = [pid for pid, parent in zudus.items() if parent not in zudus]
    return decoys[0] if len(decoys) == 1 else None


def sleeps(pid):
    """True while the process sleeps, None once it has ended."""
    letter = state(pid)
    return None if letter in (None, "Z", "X") else letter == "S"


def waits_for_input(pid):
    """True when the process sleeps in poll with no timeout: zudu's key queue
    is then empty and everything it was sent has been taken. False while it
    runs or waits with a timeout (a tone, a lone Esc being settled, an answer
    of the terminal); None once it has ended. Where the system call cannot be
    read (another user's process), sleeping is taken for waiting."""
    asleep = sleeps(pid)
    if not asleep:
        return asleep
    try:
        with open("/proc/%d/syscall" % pid) as syscall:
            fields = syscall.read().split()
    except PermissionError:
        return True
    except (FileNotFoundError, ProcessLookupError):
        return None
    if len(fields) < 4 or fields[0] == "running":
        return False
    if platform.machine() not in POLL_CALLS:
        return True
    number, timeout = int(fields[0]), int(fields[3], 16)
    poll_call, ppoll_call = POLL_CALLS[platform.machine()]
    return (number == poll_call and timeout & 0xFFFFFFFF == 0xFFFFFFFF) or (
        number == ppoll_call and timeout == 0)
