"""What the end-to-end suites share about a tmux pane: sending keys to it,
reading its screen and cursor, and waiting, up to a deadline, for what is
expected there. Each suite's pane says how the pane starts and stops, what
runs in it, and how long a wait may take."""

import subprocess
import time


class Failure(Exception):
    pass


def show(screen):
    return "\n".join("%2d|%s" % (number, row) for number, row in enumerate(screen))


def check(condition, message):
    if not condition:
        raise Failure(message)


class Pane:
    """Pane 0 of the tmux server on the private socket `self.socket`, with
    `self.rows` rows; `deadline` is how many seconds any expected screen may
    take to appear."""

    tmux_options = ()  # given to every tmux command before its own

    def tmux(self, *arguments, check=True):
        result = subprocess.run(["tmux", "-L", self.socket] + list(self.tmux_options) +
                                list(arguments), capture_output=True, text=True)
        if check and result.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(arguments), result.stderr.strip()))
        return result.stdout

    # Input.
    def send_keys(self, *arguments):
        self.tmux("send-keys", "-t", "0", *arguments)

    def keys(self, *names):
        """tmux key names: Enter, Escape, BSpace, Left, F1, C-c..."""
        self.send_keys(*names)

    def text(self, literal):
        self.send_keys("-l", literal)

    # Output.
    def screen(self):
        rows = self.tmux("capture-pane", "-p", "-t", "0").split("\n")
        if rows and rows[-1] == "":
            rows.pop()  # the final line end
        rows += [""] * (self.rows - len(rows))
        return [row.rstrip() for row in rows]

    def pane_tty(self):
        """The path of the pane's terminal: /dev/pts/3."""
        return self.tmux("display-message", "-p", "-t", "0", "#{pane_tty}").strip()

    def cursor(self):
        """(row, column, visible)"""
        x, y, flag = self.tmux("display-message", "-p", "-t", "0",
                               "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(y), int(x), flag == "1"

    def wait_for(self, predicate, what):
        deadline = time.monotonic() + self.deadline
        while True:
            screen = self.screen()
            if predicate(screen):
                return screen
            if time.monotonic() > deadline:
                raise Failure("timed out waiting for %s; the screen:\n%s" % (what, show(screen)))
            time.sleep(0.02)

    def wait_for_cursor(self, row, column, visible=True):
        deadline = time.monotonic() + self.deadline
        while self.cursor() != (row, column, visible):
            if time.monotonic() > deadline:
                raise Failure("cursor at %s, not %s" % (self.cursor(), (row, column, visible)))
            time.sleep(0.02)
