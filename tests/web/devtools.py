"""A headless Chromium driven over the DevTools protocol, with Python's standard
library only: the browser is started with a debugging port, one page target is
opened, and commands go over a WebSocket written here (client frames, masked,
text only)."""
import base64
import http.client
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
import urllib.parse


class WebSocket:
    def __init__(self, url):
        parts = urllib.parse.urlsplit(url)
        self.sock = socket.create_connection((parts.hostname, parts.port), timeout=120)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET {parts.path} HTTP/1.1\r\nHost: {parts.hostname}:{parts.port}\r\n"
                   "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                   f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the browser closed the connection during the handshake")
            response += chunk
        head, self.buffer = response.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ConnectionError(head.decode(errors="replace"))

    def send(self, text):
        payload = text.encode()
        header = bytes([0x81])
        n = len(payload)
        if n < 126:
            header += bytes([0x80 | n])
        elif n < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise ConnectionError("the browser closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(n)
            opcode = first & 0x0F
            if opcode == 8:
                raise ConnectionError("the browser closed the WebSocket")
            if opcode in (0, 1, 2):
                message += payload
                if first & 0x80:
                    return message.decode()


class Commands:
    """Commands as JSON messages over self.socket, each answered by the message
    with its id; the messages between are events, kept in self.events. The
    protocol says what an error looks like (error_of)."""

    def command(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.receive())
            if message.get("id") == self.next_id:
                error = self.error_of(message)
                if error:
                    raise RuntimeError(f"{method}: {error}")
                return message["result"]
            self.events.append(message)


class Driven:
    """What every driven browser does the same way, on top of its own evaluate()
    and navigate(): waiting for a page's condition, opening the page, ending
    the browser's (or its driver's) process."""

    def wait_for(self, expression, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.evaluate(expression, reading=True):
                return
            time.sleep(0.01)
        raise TimeoutError(f"still false after {timeout} s: {expression}")

    def context_click(self, x, y):
        """The right button pressed and let go at (x, y)."""
        self.mouse("mousePressed", x, y, button="right", buttons=2)
        self.mouse("mouseReleased", x, y, button="right", buttons=0)

    def paste(self, text):
        """A paste of text into the focused element, as the browser delivers
        one: a paste event carrying the text."""
        self.evaluate(f"""(() => {{
          const data = new DataTransfer();
          data.setData('text/plain', {json.dumps(text)});
          document.activeElement.dispatchEvent(
            new ClipboardEvent('paste', {{ clipboardData: data, bubbles: true, cancelable: true }}));
        }})()""")

    def open(self, url):
        self.navigate(url)
        self.wait_for("document.body && document.body.dataset.state === 'idle'")
        # Errors in the page's script, kept for the test to read (not every
        # driver passes the browser's console on).
        self.evaluate("""window.pageErrors = [];
          addEventListener('error', (e) => pageErrors.push(String(e.message)));
          addEventListener('unhandledrejection', (e) => pageErrors.push(String(e.reason)));""")

    def launch(self, command, listening):
        """Starts the browser and waits (at most 60 s) for the line of its log
        that says where it listens; returns the regular expression's group, or
        None. The rest of the log is read and dropped: a full pipe would stop
        the browser."""
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            line = self.process.stderr.readline()
            if not line:
                return None
            found = re.search(listening, line)
            if found:
                threading.Thread(target=lambda: self.process.stderr.read(), daemon=True).start()
                return found.group(1)
        return None

    def end_process(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()


class Browser(Driven, Commands):
    """Chromium with one page; evaluate() runs JavaScript in it and returns the value."""

    def __init__(self, chromium="/usr/bin/chromium", width=1000, height=900):
        self.profile = tempfile.mkdtemp(prefix="graph3d-chromium-")
        port = self.launch(
            [chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-dev-shm-usage", "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
             f"--user-data-dir={self.profile}", f"--window-size={width},{height}", "about:blank"],
            r"DevTools listening on ws://[^:]+:(\d+)/")
        if port is None:
            self.close()
            raise RuntimeError("Chromium did not open its debugging port")
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        connection.request("GET", "/json/list")
        pages = [t for t in json.loads(connection.getresponse().read()) if t["type"] == "page"]
        self.socket = WebSocket(pages[0]["webSocketDebuggerUrl"])
        self.next_id = 0
        self.events = []

    @staticmethod
    def error_of(message):
        return message.get("error")

    def evaluate(self, expression, reading=False):
        # reading: the script only reads (Chromium answers every script whole,
        # so that makes no difference here).
        result = self.command("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise RuntimeError(details.get("exception", {}).get("description") or details.get("text"))
        return result["result"].get("value")

    def navigate(self, url):
        self.command("Page.navigate", url=url)

    # Input, as the browser's own events (the same calls as actions.Actions).
    def mouse(self, kind, x, y, button="left", buttons=1, modifiers=0):
        self.command("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button, buttons=buttons, clickCount=1,
                     modifiers=modifiers)

    def wheel(self, x, y, delta_y):
        """The wheel at (x, y): delta_y pixels, negative up (120 a notch)."""
        self.command("Input.dispatchMouseEvent", type="mouseWheel", x=x, y=y, deltaX=0, deltaY=delta_y)

    def double_click(self, x, y):
        for count in (1, 2):
            for kind in ("mousePressed", "mouseReleased"):
                self.command("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                             buttons=1 if kind == "mousePressed" else 0, clickCount=count)

    def touch(self, kind, points):
        """Fingers on the screen: kind touchStart, touchMove or touchEnd, points
        [(x, y), ...] those down after the event (their order gives their ids)."""
        self.command("Input.dispatchTouchEvent", type=kind,
                     touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)])

    def key_down(self, name, code, repeat=False, modifiers=0):
        # Return types a character as a keyboard's does (a raw key down types
        # none, and a form's field is sent by the character).
        typed = {"text": "\r", "unmodifiedText": "\r"} if name == "Enter" else {}
        self.command("Input.dispatchKeyEvent", type="keyDown" if typed else "rawKeyDown", key=name,
                     code=name if len(name) > 1 else "Key" + name.upper(), windowsVirtualKeyCode=code,
                     nativeVirtualKeyCode=code, modifiers=modifiers, autoRepeat=repeat, **typed)

    def key_up(self, name, code, modifiers=0):
        self.command("Input.dispatchKeyEvent", type="keyUp", key=name,
                     code=name if len(name) > 1 else "Key" + name.upper(), windowsVirtualKeyCode=code,
                     nativeVirtualKeyCode=code, modifiers=modifiers)

    def key(self, name, code, modifiers=0):
        self.key_down(name, code, modifiers=modifiers)
        self.key_up(name, code, modifiers=modifiers)

    def insert_text(self, text):
        self.command("Input.insertText", text=text)

    def open(self, url):
        self.command("Page.enable")
        super().open(url)

    def close(self):
        self.end_process()
        shutil.rmtree(self.profile, ignore_errors=True)
