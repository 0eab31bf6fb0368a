# SPDX-License-Identifier: GPL-3.0-or-later
"""Headless Chromium driven through its DevTools protocol, with nothing but
Python's standard library: the browser is started with a fresh profile and
every network feature that would reach beyond this machine turned off, the
protocol runs over a WebSocket of our own (the client half of RFC 6455, text
frames only, as DevTools uses), and the page is served from a local folder
on 127.0.0.1 (serve.py's Server).

    with Browser(window=(1300, 1000)) as browser, Server(folder) as server:
        page = browser.open_page()
        page.navigate(server.url("index.html"))
        page.evaluate("document.title")
"""

import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time


class Failure(Exception):
    """What a test reports: the step that failed and why."""


# ---- WebSocket, client side ---------------------------------------------------

class WebSocket:
    def __init__(self, host, port, path, timeout_s):
        self.sock = socket.create_connection((host, port), timeout=timeout_s)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
                   f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        self.buffer = b""
        head = self._read_until(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise Failure(f"DevTools refused the WebSocket: {head[:80]!r}")

    def _read_until(self, marker):
        while marker not in self.buffer:
            self._fill()
        head, self.buffer = self.buffer.split(marker, 1)
        return head

    def _fill(self):
        try:
            chunk = self.sock.recv(1 << 20)
        except socket.timeout:
            raise Failure("the browser gave no answer for "
                          f"{self.sock.gettimeout():.0f} s") from None
        if not chunk:
            raise Failure("the browser closed its DevTools connection")
        self.buffer += chunk

    def _take(self, count):
        while len(self.buffer) < count:
            self._fill()
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def send(self, text):
        payload = text.encode()
        header = bytes([0x81])  # final fragment, text
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        elif len(payload) < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def receive(self):
        """The next whole text message."""
        message = b""
        while True:
            first, second = self._take(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._take(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._take(8))[0]
            payload = self._take(length)
            opcode = first & 0x0F
            if opcode == 0x8:
                raise Failure("the browser closed its DevTools connection")
            if opcode in (0x1, 0x0):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        self.sock.close()


# ---- The protocol ---------------------------------------------------------------

class Connection:
    """Commands and their answers; events kept until asked for."""

    def __init__(self, socket_, watchdog):
        self.socket = socket_
        self.watchdog = watchdog
        self.next_id = 0
        self.events = []

    def command(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        while True:
            self.watchdog.check(f"waiting for the answer to {method}")
            reply = json.loads(self.socket.receive())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise Failure(f"{method} failed: {reply['error']}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def take_events(self, method):
        taken = [e for e in self.events if e["method"] == method]
        self.events = [e for e in self.events if e["method"] != method]
        return taken


class Watchdog:
    """Fails the test by name once its time is up, wherever it waits."""

    def __init__(self, name, limit_s):
        self.name = name
        self.deadline = time.monotonic() + limit_s

    def check(self, doing):
        if time.monotonic() > self.deadline:
            raise Failure(f"{self.name}: timed out {doing}")


class Page:
    def __init__(self, connection, session):
        self.connection = connection
        self.session = session

    def command(self, method, **params):
        return self.connection.command(method, self.session, **params)

    def navigate(self, url):
        self.command("Page.navigate", url=url)

    def evaluate(self, expression):
        result = self.command("Runtime.evaluate", expression=expression, returnByValue=True,
                              awaitPromise=True)
        if "exceptionDetails" in result:
            raise Failure(f"the page threw: {result['exceptionDetails']}")
        return result["result"].get("value")

    def problems(self):
        """Exceptions the page threw and errors it logged, since last asked."""
        found = []
        for event in self.connection.take_events("Runtime.exceptionThrown"):
            found.append(event["params"]["exceptionDetails"].get("exception", {})
                         .get("description", "an exception"))
        for event in self.connection.take_events("Runtime.consoleAPICalled"):
            if event["params"]["type"] in ("error", "assert"):
                found.append(" ".join(str(a.get("value", a.get("description")))
                                      for a in event["params"]["args"]))
        return found

    # Keys as a keyboard sends them: down (with the text it types), up.
    named_keys = {"\r": ("Enter", "Enter", 13), "\t": ("Tab", "Tab", 9),
                  "\x1b": ("Escape", "Escape", 27), "\b": ("Backspace", "Backspace", 8)}

    def type(self, keys):
        for key in keys:
            if key in self.named_keys:
                name, code, keycode = self.named_keys[key]
                down = {"key": name, "code": code, "windowsVirtualKeyCode": keycode}
                if key == "\r":
                    down["text"] = "\r"
            else:
                down = {"key": key, "text": key, "windowsVirtualKeyCode": ord(key.upper())}
            self.command("Input.dispatchKeyEvent", type="keyDown", **down)
            self.command("Input.dispatchKeyEvent", type="keyUp",
                         **{k: v for k, v in down.items() if k != "text"})


class Browser:
    """Headless Chromium with a fresh profile, for the length of a with-block."""

    def __init__(self, name, limit_s, window=(1300, 1000), downloads=None):
        self.watchdog = Watchdog(name, limit_s)
        self.window = window
        self.downloads = downloads

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="vortalis-chromium-")
        binary = shutil.which("chromium") or shutil.which("chromium-browser")
        if not binary:
            raise Failure("chromium is not installed (scripts/setup installs it)")
        arguments = [
            binary, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-default-apps", "--disable-extensions", "--no-default-browser-check",
            "--metrics-recording-only", "--safebrowsing-disable-auto-update",
            "--mute-audio",
            f"--window-size={self.window[0]},{self.window[1]}",
            f"--user-data-dir={self.profile}", "--remote-debugging-port=0",
            "--remote-debugging-address=127.0.0.1", "about:blank",
        ]
        if os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # Chromium writes its port and the browser's path once it listens.
        active = os.path.join(self.profile, "DevToolsActivePort")
        while not (os.path.exists(active) and len(open(active).read().split("\n")) >= 2):
            if self.process.poll() is not None:
                raise Failure("chromium ended at start: "
                              + self.process.stderr.read().decode(errors="replace")[-2000:])
            self.watchdog.check("for chromium to start")
            time.sleep(0.05)
        port, path = open(active).read().split("\n")[:2]
        self.connection = Connection(WebSocket("127.0.0.1", int(port), path, 30), self.watchdog)
        if self.downloads:
            self.connection.command("Browser.setDownloadBehavior", behavior="allow",
                                    downloadPath=self.downloads, eventsEnabled=True)
        return self

    def open_page(self):
        target = self.connection.command("Target.createTarget", url="about:blank")["targetId"]
        session = self.connection.command("Target.attachToTarget", targetId=target,
                                          flatten=True)["sessionId"]
        page = Page(self.connection, session)
        page.command("Page.enable")
        page.command("Runtime.enable")
        return page

    def __exit__(self, *exception):
        try:
            self.connection.command("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
        return False
