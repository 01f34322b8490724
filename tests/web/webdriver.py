"""WebKitGTK's MiniBrowser driven through WebKitWebDriver (W3C WebDriver over
HTTP, Python's standard library only), with the same calls as devtools.Browser:
evaluate() runs JavaScript in the page and returns its value (awaiting a
promise). MiniBrowser needs an X display: the caller provides DISPLAY.
"""
import http.client
import json
import socket
import subprocess
import tempfile
import time

from actions import Actions
from devtools import Driven

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebKitBrowser(Driven, Actions):
    def __init__(self, driver="/usr/bin/WebKitWebDriver", binary=MINIBROWSER):
        self.port = free_port()
        # The driver's and MiniBrowser's output, for when the browser goes away.
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([driver, f"--port={self.port}"], stdout=self.log,
                                        stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 30
        while True:
            try:
                self.request("GET", "/status")
                break
            except OSError:
                if time.monotonic() > deadline:
                    self.close()
                    raise RuntimeError("WebKitWebDriver did not start")
                time.sleep(0.1)
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}}
        self.session = self.request("POST", "/session", capabilities)["sessionId"]

    def request(self, method, path, body=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=120)
        connection.request(method, path, json.dumps(body) if body is not None else None,
                           {"Content-Type": "application/json"})
        reply = json.loads(connection.getresponse().read() or b"{}")
        value = reply.get("value")
        if isinstance(value, dict) and "error" in value:
            raise RuntimeError(f"{method} {path}: {value['error']}: {value.get('message')}")
        return value

    def evaluate(self, expression, reading=False):
        # As the DevTools protocol evaluates: a global script, statements and
        # all, whose last value (awaited) is the result.
        #
        # Now and then, with the page busy drawing, WebKitWebDriver answers
        # "Could not parse script result" for a script whose value was a plain
        # boolean. A script that only reads (reading=True) is asked again; one
        # that acts is not, so nothing is ever done twice.
        for attempt in range(3):
            try:
                return self._evaluate_once(expression)
            except RuntimeError as error:
                if not reading or attempt == 2 or "Could not parse script result" not in str(error):
                    raise
                time.sleep(0.05)

    def _evaluate_once(self, expression):
        script = ("const code = arguments[0], done = arguments[arguments.length - 1];"
                  "Promise.resolve().then(() => (0, eval)(code))"
                  ".then(v => done({ok: v === undefined ? null : v}), e => done({error: String(e)}));")
        result = self.request("POST", f"/session/{self.session}/execute/async",
                              {"script": script, "args": [expression]})
        if "error" in result:
            raise RuntimeError(result["error"])
        return result["ok"]

    def navigate(self, url):
        self.request("POST", f"/session/{self.session}/url", {"url": url})

    def perform(self, sources):
        self.request("POST", f"/session/{self.session}/actions", {"actions": sources})

    def wheel(self, x, y, delta_y):
        # WebKitWebDriver turns the wheel once in a session's input state (its
        # later scroll actions bring no event), and releasing that state turns
        # it back at (0, 0): the event goes in as the browser would deliver it.
        self.evaluate(f"""document.elementFromPoint({x}, {y}).dispatchEvent(new WheelEvent('wheel', {{
          clientX: {x}, clientY: {y}, deltaY: {delta_y}, deltaMode: 0, bubbles: true, cancelable: true }}))""")

    def context_click(self, x, y):
        # After a right button's press that brings a context menu event,
        # WebKitWebDriver never delivers its release, and the page sees every
        # later press as a second button held: the menu is opened from the
        # keyboard here (Shift+F10 over the view), the other way the page offers.
        self.evaluate("document.getElementById('Image').focus()")
        self.key("F10", 121, modifiers=8)

    def gone(self, error):
        """Whether error says the browser itself ended (not the page's fault
        alone: WebKitWebDriver says the same of a crashed web process), and
        what the driver and the browser printed last."""
        if "session deleted because of page crash or hang" not in str(error):
            return None
        self.log.seek(0)
        return self.log.read().decode(errors="replace")[-2000:]

    def close(self):
        try:
            if getattr(self, "session", None):
                self.request("DELETE", f"/session/{self.session}")
        except (OSError, RuntimeError):
            pass
        self.end_process()
