"""Firefox ESR driven over WebDriver BiDi (Python's standard library only):
headless, a profile of its own, one browsing context; evaluate() runs
JavaScript in it and returns the value (awaiting a promise), as
devtools.Browser does for Chromium."""
import json
import shutil
import tempfile

from actions import Actions
from devtools import Commands, Driven, WebSocket


def deserialize(value):
    """A BiDi RemoteValue as the plain Python value a JSON result would give."""
    kind = value.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind == "number":
        v = value["value"]
        special = {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"), "-Infinity": float("-inf")}
        return special[v] if isinstance(v, str) else v
    if kind in ("string", "boolean"):
        return value["value"]
    if kind == "bigint":
        return int(value["value"])
    if kind == "array":
        return [deserialize(v) for v in value.get("value", [])]
    if kind == "object":
        return {k if isinstance(k, str) else deserialize(k): deserialize(v) for k, v in value.get("value", [])}
    raise RuntimeError(f"a result of type {kind} cannot be read back")


class FirefoxBrowser(Driven, Actions, Commands):
    def __init__(self, firefox="/usr/bin/firefox-esr", width=1000, height=900):
        self.profile = tempfile.mkdtemp(prefix="graph3d-firefox-")
        # No first-run pages, no updates, nothing fetched from the network.
        with open(f"{self.profile}/user.js", "w") as prefs:
            for name, value in (("browser.shell.checkDefaultBrowser", "false"),
                                ("datareporting.policy.dataSubmissionEnabled", "false"),
                                ("app.update.disabledForTesting", "true"),
                                ("browser.startup.homepage_override.mstone", '"ignore"'),
                                ("network.captive-portal-service.enabled", "false"),
                                ("dom.events.asyncClipboard.clipboardItem", "true")):
                prefs.write(f'user_pref("{name}", {value});\n')
        url = self.launch(
            [firefox, "--headless", "--no-remote", "--profile", self.profile, "--remote-debugging-port=0",
             f"--width={width}", f"--height={height}", "about:blank"],
            r"WebDriver BiDi listening on (ws://\S+)")
        if url is None:
            self.close()
            raise RuntimeError("Firefox did not open its WebDriver BiDi port")
        self.socket = WebSocket(url.rstrip("/") + "/session")
        self.next_id = 0
        self.events = []
        self.command("session.new", capabilities={})
        self.context = self.command("browsingContext.getTree")["contexts"][0]["context"]

    @staticmethod
    def error_of(message):
        return f"{message.get('error')}: {message.get('message')}" if message.get("type") == "error" else None

    def evaluate(self, expression, reading=False):
        result = self.command("script.evaluate", expression=expression, target={"context": self.context},
                              awaitPromise=True, resultOwnership="none")
        if result.get("type") == "exception":
            details = result["exceptionDetails"]
            raise RuntimeError(details.get("text") or json.dumps(details)[:500])
        return deserialize(result["result"])

    def navigate(self, url):
        self.command("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def paste(self, text):
        # Firefox gives a paste event it did not make an empty clipboard: the
        # text goes on its own clipboard (headless, it keeps one in the
        # process), and Ctrl+V pastes it.
        self.command("script.evaluate", expression=f"navigator.clipboard.writeText({json.dumps(text)})",
                     target={"context": self.context}, awaitPromise=True, userActivation=True)
        self.key("v", 86, modifiers=2)

    def perform(self, sources):
        self.command("input.performActions", context=self.context, actions=sources)

    def close(self):
        self.end_process()
        shutil.rmtree(self.profile, ignore_errors=True)
