"""What a running zudu is doing, read from /proc (Linux).

The end-to-end suites send a key only to a zudu that sleeps in its wait for
input: between printing a prompt and that wait it discards the keys typed
ahead, as DOS does, so a key that arrived a moment too early would be lost.
The discard never sleeps, so a sleeping zudu is past it."""

import platform

# poll(2) and ppoll(2) by machine: zudu's wait for input is poll with no
# timeout (-1), or ppoll with no timespec.
POLL_CALLS = {"x86_64": (7, 271), "aarch64": (None, 73), "i686": (168, 309)}


def state(pid):
    """The process's state letter (R, S, D, Z...), or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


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
