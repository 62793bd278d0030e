"""A PC under QEMU booting Debian's own kernel into its text console, driven
the way a person at it would be: keys go through the emulated keyboard
controller, the kernel's keyboard driver and its keymap; the mouse through
the emulated PS/2 mouse; the screen is the VGA's text buffer, read from the
emulated memory where the VGA's CRTC says the screen starts, and the cursor
is the CRTC's own; the PC speaker is recorded to a WAV file.

The initramfs is built here, at run time, from the host's own files:
busybox, zudu and the libraries it loads, the kernel modules of the PC
speaker and the PS/2 mouse, and an init that gives tty1 a shell as a login
would. A second serial port carries a control shell, through which the
script asks the machine what only it knows (whether zudu sleeps waiting for
input, its exit status) and starts what a scenario needs.
"""

import glob
import lzma
import os
import re
import shutil
import socket
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from qemu_machine import (COLUMNS, POLL_S, ROWS, Failure, QemuMachine, keys_of,  # noqa: E402,F401
                          shown, sound, text_of)

# The modules the console needs and Debian builds as modules: the PC
# speaker's driver and the PS/2 mouse's.
MODULES = ("pcspkr", "psmouse")
# The shell's prompt on tty1, in its home directory /games (C:\GAMES to zudu).
SHELL_PROMPT = "/games$ "
MARK = "@@end"


def kernel():
    """The newest of Debian's kernels in /boot with its modules beside it, as
    (image, version), or None."""
    found = []
    for image in glob.glob("/boot/vmlinuz-*"):
        version = image[len("/boot/vmlinuz-"):]
        if os.access(image, os.R_OK) and os.path.isdir("/lib/modules/" + version):
            found.append((image, version))
    return sorted(found)[-1] if found else None


def accelerator():
    """TCG unless ZUDU_QEMU_ACCEL says otherwise: a /dev/kvm that opens is
    not one that runs (nested under another hypervisor, Debian's kernel
    hung in the BIOS under KVM), and TCG boots this machine in seconds."""
    return os.environ.get("ZUDU_QEMU_ACCEL") or "tcg"


def libraries(program):
    """The shared libraries `ldd` names for `program`: the paths they are
    loaded from, the dynamic loader's included."""
    result = subprocess.run(["ldd", program], capture_output=True, text=True)
    if result.returncode != 0:
        return []  # a static program
    return re.findall(r"(/\S+) \(0x", result.stdout)


def module_files(version, names):
    """Each module of `names` after those it depends on, from modules.dep,
    as paths below /lib/modules/VERSION."""
    base = "/lib/modules/" + version
    depends = {}
    with open(os.path.join(base, "modules.dep")) as f:
        for line in f:
            module, _, rest = line.partition(":")
            depends[module] = rest.split()
    by_name = {re.sub(r"\.ko(\.\w+)?$", "", os.path.basename(m)).replace("-", "_"): m
               for m in depends}
    ordered = []

    def add(module):
        for dependency in reversed(depends[module]):
            add(dependency)
        if module not in ordered:
            ordered.append(module)

    for name in names:
        if name not in by_name:
            raise Failure("no module %s in %s" % (name, base))
        add(by_name[name])
    return [os.path.join(base, m) for m in ordered]


def module_bytes(path):
    """A module as busybox's insmod takes it: decompressed."""
    if path.endswith(".xz"):
        with lzma.open(path) as f:
            return f.read()
    if path.endswith(".zst"):
        return subprocess.run(["zstd", "-dc", path], capture_output=True, check=True).stdout
    with open(path, "rb") as f:
        return f.read()


class Cpio:
    """An initramfs: a cpio archive in the "newc" form the kernel unpacks."""

    def __init__(self):
        self.data = bytearray()
        self.inode = 1
        self.names = set()

    def _entry(self, name, mode, content=b""):
        name = name.lstrip("/")
        if name in self.names:
            return
        self.names.add(name)
        encoded = name.encode() + b"\0"
        fields = [self.inode, mode, 0, 0, 1, 0, len(content), 0, 0, 0, 0, len(encoded), 0]
        self.inode += 1
        self.data += b"070701" + b"".join(b"%08X" % field for field in fields) + encoded
        self.data += b"\0" * (-len(self.data) % 4) + content
        self.data += b"\0" * (-len(self.data) % 4)

    def directory(self, name):
        parts = name.strip("/").split("/")
        for depth in range(1, len(parts) + 1):
            self._entry("/".join(parts[:depth]), stat.S_IFDIR | 0o755)

    def file(self, name, content, mode=0o644):
        self.directory(os.path.dirname(name))
        self._entry(name, stat.S_IFREG | mode, content)

    def copy(self, host_path, name=None, mode=None):
        """A host file at its own path (or `name`), following symbolic links."""
        with open(host_path, "rb") as f:
            content = f.read()
        self.file(name or host_path, content,
                  mode if mode is not None else os.stat(host_path).st_mode & 0o777)

    def program(self, host_path, name=None):
        """A program and the shared libraries it loads, at their own paths."""
        self.copy(host_path, name)
        for library in libraries(host_path):
            self.copy(library)

    def link(self, name, target):
        self.directory(os.path.dirname(name))
        self._entry(name, stat.S_IFLNK | 0o777, target.encode())

    def finish(self):
        self._entry("TRAILER!!!", 0)
        return bytes(self.data)


# The init: busybox's applets, the kernel's file systems, the modules, the
# control shell on the second serial port, and on tty1 a login shell of its
# own session with tty1 as its controlling terminal.
INIT = r"""#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts /run /tmp
for module in $(cat /lib/modules/load); do insmod /lib/modules/$module || echo "no $module"; done
. /etc/control.sh
# zudu.tty1=free leaves tty1 to what a scenario starts there.
case " $(cat /proc/cmdline) " in
  *" zudu.tty1=free "*) ;;
  *) console_shell ;;
esac
exec < /dev/ttyS1 > /dev/ttyS1 2>&1
stty raw -echo 115200
echo "@@end boot 0"
while IFS= read -r number && IFS= read -r line; do
  eval "$line"
  echo "@@end $number $?"
done
"""

# What the control shell can do. It reads a command's number, then the
# command, and ends its output with a line "@@end NUMBER STATUS".
CONTROL = r"""
# The login shell on tty1, started again whenever it ends.
console_shell() {
  (
    while :; do
      setsid -c env -i HOME=/games TERM=linux LANG=C.UTF-8 PATH="$PATH" PS1='\w$ ' \
        sh -l < /dev/tty1 > /dev/tty1 2>&1
    done
  ) &
}
# zudu sleeps in poll(2) or ppoll(2), its wait for input.
zudu_sleeps() {
  pid=$(zudu_pid) || return 1
  read -r call rest < /proc/$pid/syscall || return 1
  [ "$call" = 7 ] || [ "$call" = 271 ]
}
zudu_status() {
  read -r status < /run/zudu.status && echo "status $status"
}
# The decoy's pid, however it was started: the zudu program whose parent is
# not one (its guard is its child).
zudu_pid() {
  for pid in $(pidof zudu); do
    [ "$(readlink /proc/$pid/exe)" = /usr/games/zudu ] || continue
    read -r _ _ _ parent _ < /proc/$pid/stat
    [ "$(readlink /proc/$parent/exe)" = /usr/games/zudu ] || { echo $pid; return 0; }
  done
  return 1
}
"""

# zudu as the shell on tty1 runs it, through a wrapper that records its exit
# status.
WRAPPER = r"""#!/bin/sh
rm -f /run/zudu.status
/usr/games/zudu "$@"
status=$?
echo $status > /run/zudu.status
exit $status
"""

PROFILE = "cd /games\nexport PS1\n"
# The users a login on the console knows: root, nobody and zudu for the
# decoy, and guest, whose password the scenario sets.
PASSWD = ("root:x:0:0:root:/root:/bin/sh\nnobody:x:65534:65534:nobody:/nonexistent:/bin/false\n"
          "zudu:x:999:65534:zudu:/nonexistent:/bin/false\n"
          "guest:x:1000:1000:guest:/games:/bin/sh\n")
GROUP = "root:x:0:\ntty:x:5:\nguest:x:1000:\nnogroup:x:65534:\n"


class Screen:
    """The VGA's text screen: its rows from the CRTC's start address, the
    cursor and whether it shows."""

    def __init__(self, cells, cursor, shape):
        self.rows, self.attributes = text_of(cells)
        self.cursor = cursor
        start, end = shape
        # Bit 5 of the start line, or a start line below the end line,
        # shows no cursor on a VGA.
        self.cursor_hidden = bool(start & 0x20) or (start & 0x1F) > (end & 0x1F)

    def text(self):
        return "\n".join(row.rstrip() for row in self.rows)

    def stripped(self):
        return [row.rstrip() for row in self.rows]

    def find(self, pattern):
        """Whether a row matches `pattern`."""
        return any(re.search(pattern, row) for row in self.rows)

    def shown(self):
        return shown(self.rows) + "\ncursor at %s%s" % (self.cursor,
                                                       ", hidden" if self.cursor_hidden else "")


class LinuxPc(QemuMachine):
    """One QEMU booting `kernel_image` with an initramfs holding `zudu` and
    the `extra` files ({path in the machine: bytes, or a host path to copy
    with the libraries it loads}); `options` are added to the kernel's
    command line."""

    def __init__(self, zudu, kernel_image, version, name="linux", extra=None, options=""):
        super().__init__(name)
        self.kernel_image = kernel_image
        self.options = options
        archive = Cpio()
        for directory in ("proc", "sys", "dev", "run", "tmp", "games", "etc"):
            archive.directory(directory)
        archive.link("/var/run", "/run")
        archive.copy("/bin/busybox", "/bin/busybox", 0o755)
        archive.file("/init", INIT.encode(), 0o755)
        archive.file("/etc/control.sh", CONTROL.encode())
        archive.file("/etc/profile", PROFILE.encode())
        archive.file("/etc/passwd", PASSWD.encode())
        archive.file("/etc/group", GROUP.encode())
        archive.file("/games/README.TXT", b"games\n")
        archive.program(zudu, "/usr/games/zudu")
        archive.file("/usr/local/bin/zudu", WRAPPER.encode(), 0o755)
        loaded = []
        for path in module_files(version, MODULES):
            name = re.sub(r"\.(xz|zst|gz)$", "", os.path.basename(path))
            archive.file("/lib/modules/" + name, module_bytes(path))
            loaded.append(name)
        archive.file("/lib/modules/load", ("\n".join(loaded) + "\n").encode())
        for path, content in (extra or {}).items():
            if isinstance(content, bytes):
                archive.file(path, content, 0o755)
            else:
                archive.program(content, path)
        self.initramfs = os.path.join(self.folder, "initramfs.cpio")
        with open(self.initramfs, "wb") as f:
            f.write(archive.finish())
        self.control = None
        self.control_buffer = b""
        self.commands = 0

    def qemu_command(self):
        self.control_path = os.path.join(self.folder, "control.sock")
        return ["qemu-system-x86_64", "-accel", accelerator(), "-m", "256", "-vga", "std",
                "-display", "none", "-no-reboot", "-nic", "none", "-monitor", "none",
                "-kernel", self.kernel_image, "-initrd", self.initramfs,
                # Text mode on the VGA, the kernel's messages on the first
                # serial port, none on the screen; no blanking unless asked.
                "-append", "nomodeset vga=normal console=ttyS0 quiet loglevel=3 panic=-1 "
                           "consoleblank=0 " + self.options,
                "-serial", "file:" + os.path.join(self.folder, "kernel.log"),
                "-chardev", "socket,id=control,path=%s,server=on,wait=off" % self.control_path,
                "-serial", "chardev:control"]

    def start(self, boot_s=60):
        super().start()
        self.control = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.control.connect(self.control_path)
        # The init says when its control shell reads commands.
        self._answer("boot", "the boot", time.monotonic() + boot_s)

    def stop(self):
        if self.control is not None:
            self.control.close()
            self.control = None
        super().stop()

    def kernel_log(self):
        try:
            with open(os.path.join(self.folder, "kernel.log"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    # The control shell.

    def run(self, command, deadline):
        """Runs `command` in the control shell; its output and status."""
        self.commands += 1
        number = str(self.commands)
        self.control.sendall(("%s\n%s\n" % (number, command)).encode())
        return self._answer(number, repr(command), deadline)

    def _answer(self, number, what, deadline):
        """The output and status that the control shell's answer to command
        `number` ends with. What stands before an earlier end, of a command
        given up on, is dropped."""
        mark = re.compile(rb"(?:^|\n)" + MARK.encode() + rb" (\w+) (\d+)\r?\n")
        while True:
            ends = list(mark.finditer(self.control_buffer))
            ours = [index for index, end in enumerate(ends) if end.group(1) == number.encode()]
            if ours:
                if ours[0] > 0:
                    # Should not happen: shown, to be found out.
                    print("control shell output before the answer to %s: %r"
                          % (what, self.control_buffer[:ends[ours[0] - 1].end()]), file=sys.stderr)
                end = ends[ours[0]]
                start = ends[ours[0] - 1].end() if ours[0] > 0 else 0
                output = self.control_buffer[start:end.start()].decode(errors="replace")
                self.control_buffer = self.control_buffer[end.end():]
                return output.replace("\r", ""), int(end.group(2))
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise Failure("no answer from the control shell to %s; the kernel's log:\n%s"
                              % (what, self.kernel_log()[-3000:]))
            self.control.settimeout(remaining)
            try:
                data = self.control.recv(4096)
            except socket.timeout:
                continue
            if not data:
                raise Failure("the control shell's port closed:\n" + self.qemu_log())
            self.control_buffer += data

    def succeeds(self, command, deadline):
        return self.run(command, deadline)[1] == 0

    def check(self, command, deadline):
        output, status = self.run(command, deadline)
        if status != 0:
            raise Failure("%r failed (%d): %s" % (command, status, output))
        return output

    # The screen.

    def crtc(self, indexes):
        """The CRTC registers at `indexes`, read through the VGA's index and
        data ports with the machine stopped, the index the kernel left
        selected put back: the kernel writes the index and then the data, and
        may be between the two."""
        self.command("stop")
        try:
            selected = self._port_read(0x3D4)
            values = []
            for index in indexes:
                self.monitor("o /b 0x3d4 0x%x" % index)
                values.append(self._port_read(0x3D5))
            self.monitor("o /b 0x3d4 0x%x" % selected)
        finally:
            self.command("cont")
        return values

    def _port_read(self, port):
        reply = self.monitor("i /b 0x%x" % port)
        match = re.search(r"= (0x[0-9a-f]+)", reply)
        if not match:
            raise Failure("no port value in %r" % reply)
        return int(match.group(1), 16)

    def screen(self):
        shape_start, shape_end, start_high, start_low, cursor_high, cursor_low = self.crtc(
            (0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F))
        origin = start_high << 8 | start_low
        cursor = (cursor_high << 8 | cursor_low) - origin
        cells = self.memory(0xB8000 + 2 * origin, ROWS * COLUMNS * 2)
        return Screen(cells, divmod(cursor, COLUMNS), (shape_start, shape_end))

    # The mouse.

    def move_mouse(self, dx, dy):
        self.command("input-send-event", events=[
            {"type": "rel", "data": {"axis": "x", "value": dx}},
            {"type": "rel", "data": {"axis": "y", "value": dy}}])

    def click(self, button="left"):
        for down in (True, False):
            self.command("input-send-event", events=[
                {"type": "btn", "data": {"down": down, "button": button}}])


def gpm_files():
    """gpm and libgpm at their own paths, for the machine, as far as the
    host has them."""
    files = {}
    for path in ["/usr/sbin/gpm"] + glob.glob("/usr/lib/*/libgpm.so.2") + glob.glob(
            "/lib/*/libgpm.so.2"):
        if os.path.exists(path):
            files[path] = path
    return files


def missing_packages():
    """What this machine lacks to boot, as Debian's packages name it."""
    missing = []
    if not shutil.which("qemu-system-x86_64"):
        missing.append("qemu-system-x86")
    if not os.path.exists("/bin/busybox") or libraries("/bin/busybox"):
        missing.append("busybox-static")
    if kernel() is None:
        missing.append("linux-image-amd64")
    files = gpm_files()
    if "/usr/sbin/gpm" not in files:
        missing.append("gpm")
    if len(files) < 2:
        missing.append("libgpm2")
    return missing


__all__ = ["COLUMNS", "POLL_S", "ROWS", "Failure", "LinuxPc", "SHELL_PROMPT", "kernel", "keys_of",
           "missing_packages", "sound"]
