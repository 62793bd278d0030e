"""Debian's Chromium, headless, driven through the DevTools protocol: a
small WebSocket client of its own (RFC 6455, text frames only), the
browser started and stopped by its pid, and the page's own input events
(Input.dispatchKeyEvent, Input.dispatchMouseEvent)."""

import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.request


class WebSocket:
    """A client end of a WebSocket over TCP: text messages out (masked, as a
    client must) and in (fragments joined, pings answered)."""

    def __init__(self, host, port, path, deadline):
        self.socket = socket.create_connection((host, port), timeout=max(deadline - time.monotonic(), 0.1))
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                             "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                             "Sec-WebSocket-Version: 13\r\n\r\n" % (path, host, port, key)).encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            self.buffer += self._receive_some(deadline)
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        if not head.startswith(b"HTTP/1.1 101"):
            raise RuntimeError("the browser refused the WebSocket: %r" % head)

    def _receive_some(self, deadline):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise TimeoutError("no answer from the browser in time")
        self.socket.settimeout(remaining)
        data = self.socket.recv(65536)
        if not data:
            raise ConnectionError("the browser closed the connection")
        return data

    def _take(self, count, deadline):
        while len(self.buffer) < count:
            self.buffer += self._receive_some(deadline)
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def _send_frame(self, opcode, payload):
        length = len(payload)
        if length < 126:
            header = bytes([0x80 | opcode, 0x80 | length])
        elif length < 65536:
            header = bytes([0x80 | opcode, 0x80 | 126]) + length.to_bytes(2, "big")
        else:
            header = bytes([0x80 | opcode, 0x80 | 127]) + length.to_bytes(8, "big")
        mask = os.urandom(4)
        masked = bytes(byte ^ mask[i % 4] for i, byte in enumerate(payload))
        self.socket.sendall(header + mask + masked)

    def send(self, text):
        self._send_frame(0x1, text.encode())

    def receive(self, deadline):
        message = b""
        while True:
            first, second = self._take(2, deadline)
            opcode, length = first & 0x0F, second & 0x7F
            if length == 126:
                length = int.from_bytes(self._take(2, deadline), "big")
            elif length == 127:
                length = int.from_bytes(self._take(8, deadline), "big")
            payload = self._take(length, deadline)
            if opcode == 0x9:  # ping
                self._send_frame(0xA, payload)
            elif opcode == 0x8:
                raise ConnectionError("the browser closed the WebSocket")
            elif opcode in (0x0, 0x1, 0x2):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        self.socket.close()


class Browser:
    """Chromium started headless in a profile of its own, on a free
    DevTools port; stopped by its pid (and its process group)."""

    def __init__(self, width, height, deadline):
        self.profile = tempfile.mkdtemp(prefix="zudu-chromium-")
        flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--remote-debugging-port=0",
                 "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height)]
        # Chromium's sandbox refuses to run as root.
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        self.process = subprocess.Popen([chromium_path()] + flags + ["about:blank"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        lines = wait_for(lambda: _lines_of(port_file), "the DevTools port", deadline)
        self.port = int(lines[0])

    def page_socket(self, deadline):
        def page():
            with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port, timeout=5) as answer:
                targets = json.load(answer)
            pages = [target for target in targets if target["type"] == "page"]
            return pages[0]["webSocketDebuggerUrl"] if pages else None
        url = wait_for(page, "the browser's page", deadline)
        path = url[url.index("/devtools/"):]
        return WebSocket("127.0.0.1", self.port, path, deadline)

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def chromium_path():
    return shutil.which("chromium") or shutil.which("chromium-browser")


def _lines_of(path):
    try:
        with open(path) as file:
            lines = file.read().split("\n")
    except FileNotFoundError:
        return None
    # Chromium writes the port, then the browser's path: both must be there.
    return lines if len(lines) >= 2 and lines[0].isdigit() else None


def wait_for(value, what, deadline, interval=0.02):
    """Polls `value` until it gives something true, and returns it; fails
    at the deadline."""
    while True:
        try:
            result = value()
        except (OSError, ValueError):
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise TimeoutError("timed out waiting for " + what)
        time.sleep(interval)


class Session:
    """One page's DevTools session: commands and their answers, the events
    kept, any exception the page throws noted."""

    def __init__(self, socket_, deadline):
        self.socket = socket_
        self.next_id = 0
        self.events = []
        self.exceptions = []
        self.deadline = deadline

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.receive(self.deadline))
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s failed: %s" % (method, message["error"]))
                return message.get("result", {})
            if message.get("method") == "Runtime.exceptionThrown":
                self.exceptions.append(message["params"]["exceptionDetails"])
            self.events.append(message)

    def wait_event(self, method):
        """Reads messages until the event `method` comes, and returns its
        parameters; events that came before are looked at first, then
        forgotten."""
        while True:
            for index, event in enumerate(self.events):
                if event.get("method") == method:
                    del self.events[:index + 1]
                    return event.get("params", {})
            self.events.clear()
            message = json.loads(self.socket.receive(self.deadline))
            if message.get("method") == "Runtime.exceptionThrown":
                self.exceptions.append(message["params"]["exceptionDetails"])
            self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s threw: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")
