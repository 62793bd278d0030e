"""A FreeDOS PC under QEMU, driven the way a person at it would be: keys go
through the emulated keyboard controller and the BIOS, the text screen and
the cursor are read from the emulated memory, the PC speaker is recorded to a
WAV file.

The floppy image is copied for every machine, so the shared copy is never
written. QEMU runs in a process group of its own and is killed by its PID
whatever happens; every wait has a deadline and fails with the screen shown.
"""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from qemu_machine import (AUDIO, COLUMNS, POLL_S, ROWS, Failure, QemuMachine,  # noqa: E402,F401
                          keys_of, shown, sound, text_of)


class Screen:
    def __init__(self, cells, bda):
        self.rows, self.attributes = text_of(cells)
        page = bda[0x62]
        self.cursor = (bda[0x51 + 2 * page], bda[0x50 + 2 * page])
        self.cursor_shape = bda[0x60] | bda[0x61] << 8
        # The BIOS keyboard buffer is empty when its head and tail meet.
        self.keys_waiting = bda[0x1A:0x1C] != bda[0x1C:0x1E]
        self.keyboard_flags = bda[0x17]

    def text(self):
        return "\n".join(row.rstrip() for row in self.rows)

    def shown(self):
        return shown(self.rows) + "\ncursor at %s, shape %04Xh" % (self.cursor, self.cursor_shape)

    def find(self, pattern):
        """The first row, from the bottom, that matches `pattern`, and its match."""
        for r in range(ROWS - 1, -1, -1):
            match = re.search(pattern, self.rows[r])
            if match:
                return r, match
        return None, None



class Zudu:
    """ZUDU.COM as seen in the PC's memory: its first bytes tell its code,
    the instructions behind its STI HLT where it idles waiting for a key."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.image = f.read()
        self.idle_ips = {0x100 + match.end() for match in re.finditer(b"\xfb\xf4", self.image)}
        if not self.idle_ips:
            raise Failure("no STI HLT in %s" % path)

    def waiting(self, pc, screen):
        """ZUDU waits for a key: the keyboard buffer is empty and the
        processor halts in ZUDU's own idle wait."""
        if screen.keys_waiting:
            return False
        halted = pc.halted_at()
        if halted is None or halted[1] not in self.idle_ips:
            return False
        base = halted[0] * 16
        return pc.memory(base + 0x100, 32) == self.image[:32]


class FreeDosPc(QemuMachine):
    """One QEMU booting a copy of `image` with `files` ({DOS name: host path
    or bytes}) put on it, AUTOEXEC.BAT among them; with `full`, a last file
    takes every cluster that is left, so that nothing more can be written."""

    def __init__(self, image, files, name="freedos", full=False):
        super().__init__(name)
        self.image = os.path.join(self.folder, "fd.img")
        shutil.copyfile(image, self.image)
        os.chmod(self.image, 0o644)
        for dos_name, content in files.items():
            path = content
            if isinstance(content, bytes):
                path = os.path.join(self.folder, "put.tmp")
                with open(path, "wb") as f:
                    f.write(content)
            directory = dos_name.rpartition("\\")[0]
            if directory:
                subprocess.run(["mmd", "-D", "s", "-i", self.image, "::" + directory],
                               capture_output=True)
            subprocess.run(["mcopy", "-o", "-i", self.image, path,
                            "::" + dos_name.replace("\\", "/")], check=True, capture_output=True)
        if full:
            fill = os.path.join(self.folder, "fill.tmp")
            with open(fill, "wb") as f:
                f.write(b"\xf6" * self.bytes_free())
            subprocess.run(["mcopy", "-o", "-i", self.image, fill, "::FILL.BIN"], check=True,
                           capture_output=True)
            if self.bytes_free() != 0:
                raise Failure("the floppy has %d bytes free after filling" % self.bytes_free())

    def bytes_free(self):
        listing = subprocess.run(["mdir", "-i", self.image, "::"], capture_output=True,
                                 text=True).stdout
        return int(re.search(r"([\d ]+) bytes free", listing).group(1).replace(" ", ""))

    def qemu_command(self):
        return ["qemu-system-i386", "-accel", "tcg", "-m", "16", "-boot", "a",
                "-display", "none", "-no-reboot", "-nic", "none", "-monitor", "none",
                "-serial", "none",
                "-drive", "file=%s,if=floppy,index=0,format=raw" % self.image]

    def screen(self):
        bda = self.memory(0x400, 0x100)
        page = bda[0x62]
        page_size = bda[0x4C] | bda[0x4D] << 8
        return Screen(self.memory(0xB8000 + page * page_size, ROWS * COLUMNS * 2), bda)

    def halted_at(self):
        """(CS, IP) while the processor is halted, otherwise None."""
        registers = self.monitor("info registers")
        if "HLT=1" not in registers:
            return None
        ip = int(re.search(r"EIP=([0-9a-f]+)", registers).group(1), 16)
        cs = int(re.search(r"CS =([0-9a-f]+)", registers).group(1), 16)
        return cs, ip

    def keys_delivered(self, deadline, poll=POLL_S):
        """Returns once every key sent so far has reached the BIOS: a Scroll
        Lock sent behind them toggles its flag only after they are through,
        and puts nothing in the keyboard buffer."""
        before = self.screen().keyboard_flags & 0x10
        self.press(["scroll_lock"])
        self.wait(lambda screen: (screen.keyboard_flags & 0x10) != before,
                  "the keys to reach the BIOS", deadline, poll=poll)
