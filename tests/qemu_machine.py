"""What the QEMU suites share about a PC under QEMU: starting it in a process
group of its own that dies with this script, its QMP socket and human
monitor, its memory, keys typed through the emulated keyboard controller, the
PC speaker recorded to a WAV file and measured, and a text screen's cells
read as rows. Each suite's machine says what it boots and how its screen and
cursor are found."""

import ctypes
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import wave

ROWS, COLUMNS = 25, 80
POLL_S = 0.02
# The speaker as QEMU records it: a timer of 1 ms and a buffer of 5 ms keep
# a tone's recorded length within a few ms of its length.
AUDIO = "none,id=snd0,timer-period=1000,out.buffer-length=5000"

# Characters as keys of the US layout: qcodes, with shift where needed.
_UNSHIFTED = {" ": "spc", "\\": "backslash", "/": "slash", ".": "dot", "-": "minus",
              ",": "comma", ";": "semicolon", "=": "equal", "'": "apostrophe",
              "[": "bracket_left", "]": "bracket_right", "`": "grave_accent"}
_SHIFTED = {":": "semicolon", "?": "slash", "!": "1", "@": "2", "#": "3", "$": "4", "%": "5",
            "^": "6", "&": "7", "*": "8", "(": "9", ")": "0", "_": "minus", "+": "equal",
            "<": "comma", ">": "dot", '"': "apostrophe", "{": "bracket_left",
            "}": "bracket_right", "|": "backslash", "~": "grave_accent"}


def keys_of(text):
    """Each character of `text` as one key press: a list of held qcodes."""
    presses = []
    for character in text:
        if character.isdigit() or "a" <= character <= "z":
            presses.append([character])
        elif "A" <= character <= "Z":
            presses.append(["shift", character.lower()])
        elif character in _UNSHIFTED:
            presses.append([_UNSHIFTED[character]])
        elif character in _SHIFTED:
            presses.append(["shift", _SHIFTED[character]])
        else:
            raise ValueError("no key for %r" % character)
    return presses


class Failure(Exception):
    pass


def _die_with_parent():
    """In the child, before QEMU starts: a SIGKILL for QEMU when this
    script ends in any way, a kill by a test runner's time-out included
    (prctl PR_SET_PDEATHSIG)."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)


def text_of(cells):
    """The rows of a text screen's cells (character, attribute), and the set
    of attributes."""
    rows = [bytes(cells[(r * COLUMNS + c) * 2] for c in range(COLUMNS)).decode("cp437")
            for r in range(ROWS)]
    return rows, {cells[i] for i in range(1, ROWS * COLUMNS * 2, 2)}


def shown(rows):
    return "\n".join("%2d|%s" % (r, row.rstrip()) for r, row in enumerate(rows))


class QemuMachine:
    """One QEMU in a folder of its own (`name` in the folder's name), driven
    through QMP. `qemu_command()` gives the emulator and its options; the
    QMP socket and the speaker's recording are added here."""

    def __init__(self, name):
        self.folder = tempfile.mkdtemp(prefix="zudu-%s-" % name)
        self.process = None
        self.socket = None
        self.captures = 0

    def qemu_command(self):
        raise NotImplementedError

    # The machine.

    def start(self):
        socket_path = os.path.join(self.folder, "qmp.sock")
        command = self.qemu_command() + [
            "-audiodev", AUDIO, "-machine", "pcspk-audiodev=snd0",
            "-qmp", "unix:%s,server=on,wait=off" % socket_path]
        self.log = open(os.path.join(self.folder, "qemu.log"), "w")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True,
                                        preexec_fn=_die_with_parent)
        deadline = time.monotonic() + 10
        while True:
            if self.process.poll() is not None:
                raise Failure("QEMU ended at once:\n" + self.qemu_log())
            try:
                self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.socket.connect(socket_path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                self.socket.close()
                if time.monotonic() > deadline:
                    raise Failure("no QMP socket from QEMU:\n" + self.qemu_log())
                time.sleep(POLL_S)
        self.stream = self.socket.makefile("rw")
        self.stream.readline()  # the greeting
        self.command("qmp_capabilities")

    def stop(self):
        """Kills QEMU's process group, whatever state it is in."""
        if self.socket is not None:
            self.socket.close()
            self.socket = None
        if self.process is not None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
            self.process = None
            self.log.close()

    def remove(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.remove()
            raise
        return self

    def __exit__(self, *exception):
        self.remove()

    def qemu_log(self):
        with open(os.path.join(self.folder, "qemu.log")) as f:
            return f.read()

    def cpu_seconds(self):
        """User and system CPU time of the emulator so far, all its threads,
        those ended included, in the host's clock ticks (10 ms)."""
        with open("/proc/%d/stat" % self.process.pid) as f:
            fields = f.read().rpartition(")")[2].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    # QMP.

    def command(self, name, **arguments):
        self.stream.write(json.dumps({"execute": name, "arguments": arguments}) + "\n")
        self.stream.flush()
        while True:
            line = self.stream.readline()
            if not line:
                raise Failure("QEMU closed its QMP socket:\n" + self.qemu_log())
            reply = json.loads(line)
            if "error" in reply:
                raise Failure("QMP %s: %s" % (name, reply["error"]))
            if "return" in reply:
                return reply["return"]

    def monitor(self, line):
        return self.command("human-monitor-command", **{"command-line": line})

    def memory(self, address, size):
        path = os.path.join(self.folder, "memory.bin")
        self.command("pmemsave", val=address, size=size, filename=path)
        with open(path, "rb") as f:
            return f.read()

    # Keys.

    def press(self, *presses):
        """Each press is a list of qcodes held together (["ctrl", "c"])."""
        for held in presses:
            self.command("send-key", keys=[{"type": "qcode", "data": key} for key in held])

    def type(self, text):
        self.press(*keys_of(text))

    # Waiting.

    def wait(self, condition, what, deadline, fail_if=None, poll=POLL_S):
        """Polls the screen (`self.screen()`, whose `shown()` a failure
        prints) until `condition(screen)` holds; fails at the
        deadline, or at once when `fail_if(screen)` gives a reason."""
        while True:
            screen = self.screen()
            if condition(screen):
                return screen
            reason = fail_if(screen) if fail_if else None
            if reason:
                raise Failure("%s while waiting for %s:\n%s" % (reason, what, screen.shown()))
            if time.monotonic() > deadline:
                raise Failure("timed out waiting for %s:\n%s" % (what, screen.shown()))
            if self.process.poll() is not None:
                raise Failure("QEMU ended while waiting for %s:\n%s" % (what, self.qemu_log()))
            time.sleep(poll)

    # The speaker.

    def start_recording(self):
        path = os.path.join(self.folder, "speaker%d.wav" % self.captures)
        self.captures += 1
        self.monitor('wavcapture "%s" snd0' % path)
        return path

    def stop_recording(self):
        self.monitor("stopcapture 0")


def sound(path, threshold=1000):
    """What a WAV recording of the speaker holds: None for silence, else the
    frequency in Hz (from the rising crossings of the mean) and the length
    in seconds from the first loud sample to the last. QEMU records only
    while the speaker sounds, so two tones in one recording come out as one
    tone of their summed length."""
    with wave.open(path) as recording:
        rate = recording.getframerate()
        channels = recording.getnchannels()
        width = recording.getsampwidth()
        frames = recording.readframes(recording.getnframes())
    if width != 2:
        raise Failure("%d-byte samples in %s" % (width, path))
    samples = memoryview(frames).cast("h")[::channels]
    loud = [index for index, sample in enumerate(samples) if abs(sample) >= threshold]
    if not loud:
        return None
    part = samples[loud[0]:loud[-1] + 1]
    middle = sum(part) / len(part)
    rising = [i for i in range(1, len(part)) if part[i - 1] < middle <= part[i]]
    frequency = (len(rising) - 1) * rate / (rising[-1] - rising[0]) if len(rising) > 1 else 0.0
    return frequency, len(part) / rate
