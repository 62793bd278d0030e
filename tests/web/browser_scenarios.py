#!/usr/bin/env python3
"""The web page in a real browser: Debian's Chromium, headless, sent real
key and mouse events through the DevTools protocol. Each screen of the page
is compared whole with the one the simulated PC shows for the same events
(web_expected_screens). A failing test keeps a screenshot.

Usage: browser_scenarios.py --web DIR --expected PROGRAM --failures DIR TEST"""

import argparse
import base64
import math
import os
import subprocess
import sys
import time

import devtools

# Run in the page before its own script: the audio calls, and every timer
# and animation frame that fires, are noted where the tests can read them.
HOOKS = r"""
(() => {
  const noted = window.__zuduTest = { tones: [], fired: 0 };
  const counted = (callback) => function () { ++noted.fired; return callback.apply(this, arguments); };
  for (const name of ['setTimeout', 'setInterval']) {
    const original = window[name];
    window[name] = function (callback, ...rest) { return original.call(window, counted(callback), ...rest); };
  }
  const frame = window.requestAnimationFrame;
  window.requestAnimationFrame = (callback) => frame.call(window, counted(callback));
  if (navigator.keyboard) {
    noted.locks = [];
    const lock = navigator.keyboard.lock.bind(navigator.keyboard);
    const unlock = navigator.keyboard.unlock.bind(navigator.keyboard);
    navigator.keyboard.lock = (keys) => { noted.locks.push(keys); return lock(keys); };
    navigator.keyboard.unlock = () => { noted.locks.push('unlocked'); return unlock(); };
  }
  const create = AudioContext.prototype.createOscillator;
  AudioContext.prototype.createOscillator = function () {
    const oscillator = create.call(this);
    const tone = {};
    const start = oscillator.start, stop = oscillator.stop;
    oscillator.start = function (when) {
      Object.assign(tone, { type: oscillator.type, frequency: oscillator.frequency.value, start: when });
      return start.apply(this, arguments);
    };
    oscillator.stop = function (when) {
      tone.length = when - tone.start;
      noted.tones.push(tone);
      return stop.apply(this, arguments);
    };
    return oscillator;
  };
})();
"""

READ_PAGE = r"""
(() => {
  if (!document.getElementById('screen')) return null;
  const cursor = document.getElementById('cursor');
  const screen = document.getElementById('screen');
  return {
    rows: Array.from(document.querySelectorAll('#screen .row'), (row) => row.textContent),
    cursor: [Number(cursor.style.getPropertyValue('--row')), Number(cursor.style.getPropertyValue('--column')),
             !cursor.hidden],
    screenShown: !screen.hidden,
    status: document.getElementById('status').textContent,
    state: document.documentElement.dataset.state,
    inputEvents: Number(document.documentElement.dataset.inputEvents),
  };
})()
"""

# The page's modifier bits (KeyboardEvent to module), and DevTools' own.
SHIFT, CTRL, ALT = 1, 2, 4
DEVTOOLS_MODIFIERS = {SHIFT: 8, CTRL: 2, ALT: 1}
VIRTUAL_KEYS = {"Backspace": 8, "Tab": 9, "Enter": 13, "Escape": 27, "ArrowLeft": 37, "ArrowUp": 38,
                "ArrowRight": 39, "ArrowDown": 40, "Delete": 46, "Home": 36, "End": 35}
VIRTUAL_KEYS.update({"F%d" % number: 111 + number for number in range(1, 13)})

DEADLINE_SECONDS = 30


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Page:
    """The page served from the build's web folder by a server of the
    suite's own, in a browser of its own."""

    def __init__(self, options, name):
        self.options = options
        self.name = name
        self.deadline = time.monotonic() + DEADLINE_SECONDS
        self.server = subprocess.Popen(
            [sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "-d", options.web],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.browser = None
        try:
            # "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
            line = self.server.stdout.readline()
            check(" port " in line, "the web server did not start: %r" % line)
            self.base = "http://127.0.0.1:%d/" % int(line.split(" port ")[1].split()[0])
            self.browser = devtools.Browser(960, 540, self.deadline)
            self.session = devtools.Session(self.browser.page_socket(self.deadline), self.deadline)
            # The page's own size, whatever the headless window keeps for itself.
            self.session.call("Emulation.setDeviceMetricsOverride", width=960, height=540, deviceScaleFactor=1,
                              mobile=False)
            self.session.call("Page.enable")
            self.session.call("Runtime.enable")
            self.session.call("Page.addScriptToEvaluateOnNewDocument", source=HOOKS)
        except BaseException:
            self.close()
            raise
        self.script = []
        self.sent = 0

    def close(self):
        if self.browser:
            self.browser.stop()
        self.server.terminate()
        self.server.wait()

    def open(self, address="", settings=()):
        """Loads the page at `address` (a query and fragment) and waits until
        it has drawn its first screen; `settings` are the expected-screen
        program's lines for the same address."""
        self.script = list(settings)
        self.sent = 0
        # By way of a blank page: an address that differs from the last in
        # its fragment alone would not load the page again.
        self.navigate("about:blank")
        self.navigate(self.base + address)
        self.settle()

    def navigate(self, url):
        """Loads `url` and waits for its load event: until then the page's
        script may not run yet, and the old page's may still answer."""
        self.session.events.clear()
        self.session.call("Page.navigate", url=url)
        self.session.wait_event("Page.loadEventFired")

    def settle(self):
        """Waits until the page has taken every event sent and its shell
        waits for input (or has ended, or was refused)."""
        def settled():
            page = self.read()
            if page is None or "state" not in page:
                return None
            if page["state"] in ("ended", "refused"):
                return page
            return page if page["state"] == "waiting" and page["inputEvents"] == self.sent else None
        return devtools.wait_for(settled, "the page to take %d events and wait" % self.sent, self.deadline)

    def read(self):
        return self.session.evaluate(READ_PAGE)

    def press(self, key, modifiers=0, keypad=False):
        """One key pressed and released: `key` is KeyboardEvent.key."""
        self.down(key, modifiers, keypad)
        self.up(key, modifiers, keypad)

    def _key_params(self, key, modifiers, keypad):
        devtools_modifiers = sum(bit for flag, bit in DEVTOOLS_MODIFIERS.items() if modifiers & flag)
        params = {"key": key, "modifiers": devtools_modifiers, "windowsVirtualKeyCode": VIRTUAL_KEYS.get(key, 0)}
        if keypad:
            params["isKeypad"] = True
        return params

    def down(self, key, modifiers=0, keypad=False):
        params = self._key_params(key, modifiers, keypad)
        single = len(key) == 1
        typed = single and not modifiers & (CTRL | ALT)
        event = dict(params, type="keyDown", text=key) if typed else dict(params, type="rawKeyDown")
        self.session.call("Input.dispatchKeyEvent", **event)
        page_modifiers = modifiers | (16 if keypad else 0)
        self.script.append("key %d %s %d" % (ord(key) if single else 0, "-" if single else key, page_modifiers))
        self.sent += 1

    def up(self, key, modifiers=0, keypad=False):
        self.session.call("Input.dispatchKeyEvent", **dict(self._key_params(key, modifiers, keypad), type="keyUp"))
        self.script.append("keyup %s" % ("-" if len(key) == 1 else key))
        self.sent += 1

    def type(self, text):
        for character in text:
            self.press(character, SHIFT if character.isupper() else 0)

    def pointer(self, x, y, buttons=0, kind="mouseMoved", button="left"):
        """The pointer at x, y on the 1024 by 768 grid of the screen, with
        `buttons` held after the event (1 left, 2 right, 4 middle)."""
        box = self.session.evaluate(
            "(() => { const b = document.getElementById('screen').getBoundingClientRect();"
            " return [b.left, b.top, b.width, b.height]; })()")
        # The browser's pointer stands on whole pixels: the grid unit the
        # page reckons from that pixel is the one the simulated PC gets.
        client_x = round(box[0] + (x + 0.5) * box[2] / 1024)
        client_y = round(box[1] + (y + 0.5) * box[3] / 768)
        x = min(max(math.floor((client_x - box[0]) * 1024 / box[2]), 0), 1023)
        y = min(max(math.floor((client_y - box[1]) * 768 / box[3]), 0), 767)
        params = {"type": kind, "x": client_x, "y": client_y, "buttons": buttons}
        if kind != "mouseMoved":
            params.update(button=button, clickCount=1)
        self.session.call("Input.dispatchMouseEvent", **params)
        self.script.append("pointer %d %d %d" % (x, y, buttons))
        self.sent += 1

    def expected(self):
        """The simulated PC's screen for the events so far."""
        output = subprocess.run([self.options.expected], input="\n".join(self.script + ["screen"]) + "\n",
                                capture_output=True, text=True, check=True).stdout.split("\n")
        cursor = output[25].split()
        visible = cursor[3] == "shown" and 0 <= int(cursor[1]) < 25 and 0 <= int(cursor[2]) < 80
        return {"rows": output[:25], "cursor": [int(cursor[1]), int(cursor[2]), visible],
                "ended": cursor[4] == "ended"}

    def expect_screen(self, why):
        """The page, settled, shows what the simulated PC shows."""
        page = self.settle()
        expected = self.expected()
        difference = ["row %2d page |%s|\n       pc   |%s|" % (row, shown, wanted)
                      for row, (shown, wanted) in enumerate(zip(page["rows"], expected["rows"]))
                      if shown != wanted]
        check(not difference and len(page["rows"]) == 25,
              "%s: the screen differs from the simulated PC's:\n%s" % (why, "\n".join(difference)))
        check(page["cursor"] == expected["cursor"],
              "%s: cursor %s, the simulated PC's %s" % (why, page["cursor"], expected["cursor"]))
        check((page["state"] == "ended") == expected["ended"],
              "%s: the page is %s, the simulated PC %s" % (why, page["state"],
                                                           "ended" if expected["ended"] else "running"))
        return page

    def screenshot(self, path):
        shot = self.session.call("Page.captureScreenshot", format="png")
        with open(path, "wb") as file:
            file.write(base64.b64decode(shot["data"]))

    def noted(self):
        return self.session.evaluate("window.__zuduTest")


# --- The tests ---------------------------------------------------------------

def test_start_shows_the_prompt(page):
    page.open()
    page.expect_screen("no settings")
    shown = page.read()
    check(shown["rows"][0].rstrip() == "C:\\>" and shown["status"] == "", "the default prompt: %r" % shown)
    page.open("?dir=c:\\games\\doom", ["dir C:\\GAMES\\DOOM"])
    page.expect_screen("the directory from the address")
    check(page.read()["rows"][0].startswith("C:\\GAMES\\DOOM>"), "the directory shows in upper case")


def test_answers(page):
    page.open("?dir=C:\\DOS", ["dir C:\\DOS"])
    for line in ["dir", "cd \\windows", "a:", "format c:", "", "Hello World"]:
        page.type(line)
        page.press("Enter")
        page.expect_screen("after %r" % line)
    # Enough lines to scroll the screen.
    for number in range(12):
        page.type("line %d" % number)
        page.press("Enter")
    page.expect_screen("after the screen scrolled")


def test_full_line_sounds_the_tone(page):
    page.open()
    page.type("x" * 74)
    page.expect_screen("a full line")
    check(page.noted()["tones"] == [], "no tone before the line is full")
    page.press("y")
    page.expect_screen("a key on the full line")
    page.press("F1")
    page.expect_screen("an extended key on the full line")
    tones = page.noted()["tones"]
    check(len(tones) == 2, "two tones: %r" % tones)
    for tone in tones:
        # 60 ms is two clock ticks of 54.925 ms.
        check(tone["type"] == "square" and tone["frequency"] == 875 and abs(tone["length"] - 0.10985) < 0.001,
              "a square wave of 875 Hz for two clock ticks: %r" % tone)
    page.press("Backspace")
    page.press("Enter")
    page.expect_screen("the full line entered")


def test_editing_keys(page):
    page.open()
    cases = [
        ("Backspace on an empty line", lambda: page.press("Backspace")),
        ("typing", lambda: page.type("dri")),
        ("Backspace", lambda: page.press("Backspace")),
        ("Backspace twice more", lambda: [page.press("Backspace"), page.press("Backspace")]),
        ("extended keys type nothing", lambda: [page.press(key) for key in
                                                ["ArrowLeft", "ArrowUp", "Home", "End", "Delete", "F3", "Tab"]]),
        ("control keys type nothing", lambda: [page.press("c", CTRL), page.press("x", ALT)]),
        ("a character of code page 437", lambda: page.type("caf\u00e9")),
        ("a character the PC lacks", lambda: page.type("\u20ac")),
        ("Alt and the keypad", lambda: [page.down("Alt", ALT)] + [page.press(digit, ALT, keypad=True)
                                                                   for digit in "065"] + [page.up("Alt")]),
        ("Enter", lambda: page.press("Enter")),
    ]
    for why, keys in cases:
        keys()
        page.expect_screen(why)


def test_browser_keys_are_kept_from_the_browser(page):
    page.open()
    page.session.evaluate("window.__zuduTest.prevented = [];"
                          "addEventListener('keydown', (e) => __zuduTest.prevented.push([e.key, e.defaultPrevented]))")
    keys = [("Backspace", 0), ("Tab", 0), ("Tab", SHIFT), ("F1", 0), ("F5", 0), ("F11", 0), ("F12", 0),
            ("r", CTRL), ("w", CTRL), ("l", CTRL), ("ArrowLeft", ALT), ("/", 0), ("'", 0), (" ", 0),
            ("Escape", 0)]
    for key, modifiers in keys:
        page.press(key, modifiers)
    page.settle()
    prevented = page.noted()["prevented"]
    check([key for key, _ in prevented] == [key for key, _ in keys], "every keydown seen: %r" % prevented)
    check(all(done for _, done in prevented), "the page cancels each: %r" % prevented)
    check(page.session.evaluate("location.href") == page.base, "the page stayed where it was")
    page.expect_screen("after the browser's keys")


def test_esc_blanks_and_every_way_wakes(page):
    page.open()
    page.pointer(500, 400)  # the pointer's first sight only fixes where it is
    page.type("dir")
    page.press("Escape")
    blank = page.expect_screen("Esc blanks")
    check(all(row.strip() == "" for row in blank["rows"]) and not blank["cursor"][2], "a blank screen")
    wakes = [
        ("a key wakes", lambda: page.press("q")),
        ("an extended key wakes", lambda: page.press("F10")),
        ("the left button wakes", lambda: page.pointer(500, 400, 1, "mousePressed", "left")),
        ("the right button wakes", lambda: page.pointer(500, 400, 2, "mousePressed", "right")),
        ("the middle button wakes", lambda: page.pointer(500, 400, 4, "mousePressed", "middle")),
        ("a move of 60 units wakes", lambda: page.pointer(440, 400)),
    ]
    for why, wake in wakes:
        page.press("Escape")
        page.expect_screen("blanked before: " + why)
        wake()
        page.expect_screen(why)
        if "button" in why:
            page.pointer(500, 400, 0, "mouseReleased", why.split()[1])
            page.expect_screen("the %s button released" % why.split()[1])
    page.press("Escape")
    page.pointer(440, 380)
    page.expect_screen("a move of 20 units does not wake")
    page.pointer(440, 320)
    page.expect_screen("a move of 60 units down does")


def test_a_click_enters_full_screen_and_keeps_esc(page):
    page.open("#code=ab1!", ["code ab1!"])
    page.pointer(500, 400, 1, "mousePressed")
    page.pointer(500, 400, 0, "mouseReleased")
    page.expect_screen("a click is no key")
    devtools.wait_for(lambda: page.session.evaluate("document.fullscreenElement === document.documentElement"),
                      "full screen", page.deadline)
    devtools.wait_for(lambda: page.noted()["locks"] == [["Escape"]], "Esc kept by the Keyboard Lock",
                      page.deadline)
    page.press("Escape")
    page.expect_screen("Esc blanks in full screen")
    page.press("Enter")
    page.type("ab1!")
    page.press("Enter")
    page.expect_screen("the end in full screen")
    check(page.noted()["locks"] == [["Escape"], "unlocked"], "the keys are let go at the end: %r" % page.noted())


def test_leaving_full_screen_without_the_keyboard_lock_is_esc(page):
    # A browser without the Keyboard Lock keeps Esc to leave full screen.
    page.session.call("Page.addScriptToEvaluateOnNewDocument",
                      source="Object.defineProperty(Navigator.prototype, 'keyboard', { get: () => undefined });")
    page.open()
    page.type("dir")
    page.pointer(500, 400, 1, "mousePressed")
    page.pointer(500, 400, 0, "mouseReleased")
    devtools.wait_for(lambda: page.session.evaluate("!!document.fullscreenElement"), "full screen", page.deadline)
    page.expect_screen("full screen")
    page.session.evaluate("document.exitFullscreen()")
    page.script.append("key 0 Escape 0")
    page.sent += 1
    page.expect_screen("full screen left: blanked")
    page.press("x")
    page.expect_screen("woken")


def test_screen_fits_the_window(page):
    page.open()
    for width, height in [(960, 540), (1280, 1024), (640, 480), (1920, 1080)]:
        page.session.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                          mobile=False)
        def box():
            left, top, right, bottom = page.session.evaluate(
                "(() => { const b = document.getElementById('screen').getBoundingClientRect();"
                " return [b.left, b.top, b.right, b.bottom]; })()")
            inside = left >= -0.5 and top >= -0.5 and right <= width + 0.5 and bottom <= height + 0.5
            # Filling the window one way, centred the other.
            filled = abs(right - left - width) < 2 or abs(bottom - top - height) < 2
            centred = abs(left - (width - right)) < 2 and abs(top - (height - bottom)) < 2
            return (left, top, right, bottom) if inside and filled and centred else None
        devtools.wait_for(box, "the screen to fit %dx%d" % (width, height), page.deadline)
    page.expect_screen("the screen after the changes of size")


def test_help_from_the_address(page):
    page.open("?tail=/?#code=Zq7%2B", ["tail /?", "code Zq7+"])
    shown = page.expect_screen("the help")
    check(shown["state"] == "ended", "the help ends the program")
    check(any("Zq7+" in row for row in shown["rows"]), "the help shows the exit code")
    check("has ended" in shown["status"], "the line under the screen: %r" % shown["status"])


def test_bad_settings_are_refused(page):
    code_refused = "zudu: code must be 4 printable ASCII characters, no trailing space"
    directory_refused = "zudu: dir must be a drive, :\\ and at most 63 characters of 8.3 names"
    cases = [
        ("#code=abc", code_refused),
        ("#code=abcde", code_refused),
        ("#code=ab1%20", code_refused),
        ("#code=ab%C3%A91", code_refused),
        ("#code=", code_refused),
        ("?dir=DOS", directory_refused),
        ("?dir=C:\\TOOLONGNAME", directory_refused),
        ("?dir=C:\\DOS\\", directory_refused),
        ("?tail=" + "x" * 127, "zudu: tail must be at most 126 characters"),
    ]
    for address, line in cases:
        page.open(address)
        shown = page.read()
        check(shown["state"] == "refused" and shown["status"] == line and not shown["screenShown"],
              "%s: one line instead of the decoy: %r" % (address, shown))
        check(page.session.evaluate("location.hash") == "", "%s: the fragment is gone" % address)


def test_file_address_says_to_serve_the_folder(page):
    page.navigate("file://" + os.path.abspath(os.path.join(page.options.web, "index.html")))
    shown = page.settle()
    check(shown["state"] == "refused" and "serve this folder" in shown["status"] and not shown["screenShown"],
          "one line instead of the decoy: %r" % shown)


def test_exit_code_ends_and_the_page_after(page):
    page.open("?dir=C:\\DOS#code=ab1!", ["dir C:\\DOS", "code ab1!"])
    check(page.session.evaluate("location.href") == page.base + "?dir=C:\\DOS",
          "the fragment left the address: %r" % page.session.evaluate("location.href"))
    check(page.session.evaluate("history.length") == 2, "and no entry of the history has it")
    page.type("ab1")
    page.press("Enter")
    page.expect_screen("a wrong code")
    page.type("ab1!")
    page.press("Enter")
    shown = page.expect_screen("the exit code")
    check(shown["status"] == "The decoy has ended. Reload the page to start it again.",
          "the line under the screen: %r" % shown["status"])
    # The browser's keys are the browser's again.
    page.session.evaluate("window.__zuduTest.prevented = [];"
                          "addEventListener('keydown', (e) => __zuduTest.prevented.push(e.defaultPrevented))")
    page.press("F1")
    devtools.wait_for(lambda: page.noted()["prevented"] == [False], "the keydown after the end", page.deadline)
    page.expect_screen("a key after the end changes nothing")


def test_idle_page_runs_nothing(page):
    page.open()
    page.type("dir")
    page.press("Enter")
    page.type("x" * 74)
    page.press("y")  # a tone, whose end is a timer
    page.expect_screen("before idling")
    before = page.noted()["fired"]
    check(before >= 1, "the end of the tone was a timer that was counted")
    # The measure is over a stretch of time: nothing is awaited here.
    time.sleep(3)
    after = page.noted()["fired"]
    check(after == before, "%d timers or animation frames fired while nobody typed" % (after - before))
    page.press("Escape")
    page.expect_screen("blanked")
    before = page.noted()["fired"]
    time.sleep(2)
    check(page.noted()["fired"] == before, "the blanked page runs nothing either")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True)
    parser.add_argument("--expected", required=True)
    parser.add_argument("--failures", required=True)
    parser.add_argument("test")
    options = parser.parse_args()
    # CTest counts status 77 as skipped.
    if not devtools.chromium_path():
        print("skipped: the browser tests need Debian's chromium")
        return 77
    if not os.path.exists(os.path.join(options.web, "zudu.wasm")):
        print("skipped: the web page is not built (it needs clang++, wasm-ld and binaryen's wasm-opt)")
        return 77
    test = globals()[options.test]
    page = Page(options, options.test)
    try:
        test(page)
        check(page.session.exceptions == [], "the page threw: %r" % page.session.exceptions)
    except BaseException:
        os.makedirs(options.failures, exist_ok=True)
        shot = os.path.join(options.failures, options.test + ".png")
        try:
            page.screenshot(shot)
            print("screenshot: " + shot, file=sys.stderr)
        except Exception as error:  # the browser may be what failed
            print("no screenshot: %s" % error, file=sys.stderr)
        raise
    finally:
        page.close()
    print("passed: " + options.test)
    return 0


if __name__ == "__main__":
    sys.exit(main())
