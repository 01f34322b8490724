"""Input as the W3C WebDriver actions describe it, shared by the two drivers
that speak WebDriver (WebKitWebDriver over HTTP, Firefox's BiDi over a
WebSocket): the page test's mouse and key calls, in the DevTools protocol's
terms, turned into action sequences. The driver sends them (perform())."""

# The WebDriver code points of the keys the page test presses.
KEYS = {"Home": "\ue011", "ArrowLeft": "\ue012", "ArrowUp": "\ue013", "ArrowRight": "\ue014", "ArrowDown": "\ue015",
        "Escape": "\ue00c", "Tab": "\ue004", "Enter": "\ue007", "Control": "\ue009", "Shift": "\ue008", "F10": "\ue03a"}
BUTTONS = {"left": 0, "middle": 1, "right": 2}


def pointer(steps):
    return {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps}


def keys(steps):
    return {"type": "key", "id": "keyboard", "actions": steps}


class Actions:
    """mouse(), key(), key_down(), key_up() and insert_text() on top of the
    driver's perform(list of action sources)."""

    def mouse(self, kind, x, y, button="left", buttons=1, modifiers=0):
        move = {"type": "pointerMove", "x": int(round(x)), "y": int(round(y)), "origin": "viewport"}
        if kind == "mousePressed":
            steps = [move, {"type": "pointerDown", "button": BUTTONS[button]}]
        elif kind == "mouseReleased":
            steps = [move, {"type": "pointerUp", "button": BUTTONS[button]}]
        else:
            steps = [move]
        # Shift (8) held from before the first step to after the last.
        shift = modifiers & 8
        sources = [pointer([{"type": "pause"}] * bool(shift) + steps)]
        if shift:
            sources.append(keys([{"type": "keyDown", "value": KEYS["Shift"]}] + [{"type": "pause"}] * len(steps)))
        self.perform(sources)
        if shift:
            self.perform([keys([{"type": "keyUp", "value": KEYS["Shift"]}])])

    def wheel(self, x, y, delta_y):
        self.perform([{"type": "wheel", "id": "wheel", "actions": [
            {"type": "scroll", "x": int(round(x)), "y": int(round(y)), "deltaX": 0, "deltaY": delta_y,
             "origin": "viewport"}]}])

    def double_click(self, x, y):
        move = {"type": "pointerMove", "x": int(round(x)), "y": int(round(y)), "origin": "viewport"}
        click = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self.perform([pointer([move] + click + click)])

    def key(self, name, code=0, modifiers=0):
        held = ["Control"] if modifiers & 2 else []
        held += ["Shift"] if modifiers & 8 else []
        value = KEYS.get(name, name)
        steps = [{"type": "keyDown", "value": KEYS[m]} for m in held]
        steps += [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
        steps += [{"type": "keyUp", "value": KEYS[m]} for m in reversed(held)]
        self.perform([keys(steps)])

    def key_down(self, name, code=0, repeat=False):
        # WebDriver has no repeat flag: a held key is its presses one after another.
        self.perform([keys([{"type": "keyDown", "value": KEYS.get(name, name)}])])

    def key_up(self, name, code=0):
        self.perform([keys([{"type": "keyUp", "value": KEYS.get(name, name)}])])

    def insert_text(self, text):
        steps = []
        for c in text:
            steps += [{"type": "keyDown", "value": c}, {"type": "keyUp", "value": c}]
        self.perform([keys(steps)])
