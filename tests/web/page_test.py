#!/usr/bin/env python3
"""The page in headless Chromium against the native graph3d-render: for a table
of Starts the canvas holds the native raster pixel for pixel and the error box
says what the native one says; a Start pressed during a drawing ends with the
newest Start's picture; Save Turn saves the native graph3d-render --turn's
file byte for byte; at device pixel ratios 1, 1.5 and 2 each raster pixel
is a whole square of device pixels. Screenshots go to the artefact folder.

    page_test.py PAGE RENDER ARTEFACTS          the checks
    page_test.py --bench PAGE RENDER ARTEFACTS  the timings instead
    page_test.py --bench-webkit PAGE RENDER ARTEFACTS
                                                the timings in WebKitGTK's MiniBrowser
                                                (on the X display in DISPLAY)
"""
import base64
import functools
import http.server
import json
import os
import pathlib
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import urllib.parse
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Browser  # noqa: E402
from webdriver import WebKitBrowser  # noqa: E402
from bidi import FirefoxBrowser  # noqa: E402

WIDTH, HEIGHT = 600, 500
DEFAULT = "-0.6 -0.6 1 0 0 1 -4.5 4.5 -2 2 -2.5 2.5 -2.5 2.5"
FAILING = "-0.6 -0.6 1 0 0 1 -1e-9 1e-9 -1e-9 1e-9 -2.5 2.5 -2.5 2.5"  # every vertex beyond 32 bits
CASES = [
    ("default", DEFAULT),
    ("mirrored", "-0.6 -0.6 1 0 0 1 4.5 -4.5 2 -2 -2.5 2.5 -2.5 2.5"),
    ("oblique, small domain", "0.3 -0.9 1.1 0.2 0 1.7 -3 3 -2 2 -2 2 -3 1"),
    ("failure mid-run", "1 0 0 1 0 0 -4.5 4.5 -2 2 0 1e10 -1 1"),
    ("failure while reading", "-0.6 -0.6 1 0 0 1 -4.5 4.5 1e39 2 -2.5 2.5 -2.5 2.5"),
    ("texts read in part", "1,5 2.5x .5 5. -7x 0e5119 -4.5 4.5 -2 2 -2.5 2.5 -2.5 2.5"),
]


def native(render, texts, formula=None):
    """The native raster (RGB rows, or None when nothing is drawn) and message
    for the texts: a list, or one string of texts without blanks, split at them;
    and the formula, if not the default."""
    return native_of(render, tuple(texts.split() if isinstance(texts, str) else texts), formula)


@functools.lru_cache(maxsize=None)
def native_of(render, texts, formula=None):
    """native, each Start drawn once per run of the test."""
    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "p.ppm")
        function = ["--function", formula] if formula is not None else []
        run = subprocess.run([render, "--format", "ppm", "-o", picture, *function, "--", *texts],
                             capture_output=True, text=True)
        if run.returncode not in (0, 1) and not run.stderr.startswith("The formula cannot be read"):
            raise RuntimeError(run.stderr)
        pixels = None
        if os.path.exists(picture):
            data = pathlib.Path(picture).read_bytes()
            # The comment lines after the first (the entries) left out.
            at = data.index(b"\n") + 1
            while data[at:at + 1] == b"#":
                at = data.index(b"\n", at) + 1
            data = data[:data.index(b"\n") + 1] + data[at:]
            header = f"P6\n{WIDTH} {HEIGHT}\n255\n".encode()
            assert data.startswith(header), data[:20]
            pixels = data[len(header):]
        return pixels, run.stderr.strip()


NAMES = ["EditI1", "EditI2", "EditJ1", "EditJ2", "EditK1", "EditK2", "EditX1", "EditX2", "EditY1", "EditY2",
         "EditBoundX1", "EditBoundX2", "EditBoundY1", "EditBoundY2"]
SET_FIELDS = f"""(texts => {{
  {json.dumps(NAMES)}.forEach((name, i) => {{ document.getElementById(name).value = texts[i]; }});
}})"""
FIELD_TEXTS = f"{json.dumps(NAMES)}.map((name) => document.getElementById(name).value)"
# Bytes out of the page as base64, in slices (fromCharCode takes only so many arguments).
BASE64 = """((bytes) => {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(s);
})"""
CANVAS_RGB = f"""(() => {{
  const c = document.getElementById('Image');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const rgb = new Uint8Array(d.length / 4 * 3);
  for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {{ rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2]; }}
  return {BASE64}(rgb);
}})()"""
# Two animation frames from now: what the page drew in the next one is on the canvas.
NEXT_FRAMES = "new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))"
BOX_TEXT = """(() => {
  const box = document.querySelector('[role=alertdialog]');
  return box.open ? box.textContent : null;
})()"""


def press_start(browser, texts):
    browser.evaluate(f"{SET_FIELDS}({json.dumps(texts.split())}); document.getElementById('Start').click()")
    browser.wait_for("document.body.dataset.state === 'idle'")


def canvas(browser):
    return base64.b64decode(browser.evaluate(CANVAS_RGB))


def box_text(browser):
    text = browser.evaluate(BOX_TEXT)
    if text is not None:
        browser.evaluate("document.getElementById('box-ok').click()")
        browser.wait_for("!document.querySelector('[role=alertdialog]').open")
        browser.wait_for("document.querySelector('[role=alertdialog]').textContent === ''")
    return text


def first_difference(a, b):
    for i in range(min(len(a), len(b))):
        if a[i] != b[i]:
            pixel = i // 3
            return f"first difference at ({pixel % WIDTH}, {pixel // WIDTH})"
    return f"lengths {len(a)} and {len(b)}"


def png_entries(data):
    """The text of a PNG's iTXt chunk graph3d, or None."""
    pos = 8
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"iTXt" and body.startswith(b"graph3d\0"):
            return body[len(b"graph3d\0") + 4:].decode()
        pos += 12 + length
    return None


def entry_block(render, texts):
    """The entry block of these texts, written out here as the manual page
    describes it (plain texts only: no escapes)."""
    version = subprocess.run([render, "--version"], capture_output=True, text=True).stdout.split()[1]
    names = [n[4:].lower() for n in NAMES]
    return f"graph3d-entries 1\nprogram = graph3d {version}\n" + "".join(
        f"{n} = {t}\n" for n, t in zip(names, texts))


def read_png(data):
    """Width, height and RGB rows of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(row))
        previous = row
    if channels == 4:
        rows = [bytes(b for j, b in enumerate(r) if j % 4 != 3) for r in rows]
    return width, height, b"".join(rows)


def screenshot(browser, clip=None):
    params = {"format": "png", "captureBeyondViewport": True}
    if clip:
        params["clip"] = {**clip, "scale": 1}
    return base64.b64decode(browser.command("Page.captureScreenshot", **params)["data"])


def serve(folder):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Checks:
    def __init__(self):
        self.failures = []
        self.engine = ""  # named before each check where it is not Chromium

    def expect(self, ok, what):
        what = self.engine + what
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            self.failures.append(what)


def check_starts(browser, render, checks):
    shown = None  # what the canvas holds: a failure while reading leaves it
    for name, texts in CASES:
        expected, message = native(render, texts)
        press_start(browser, texts)
        text = box_text(browser)
        got = canvas(browser)
        if expected is not None:
            shown = expected
        if shown is not None:
            checks.expect(got == shown, f"{name}: the canvas is the native raster"
                          + ("" if got == shown else f" ({first_difference(got, shown)})"))
        checks.expect((text or "") == message, f"{name}: the box says {message!r} (got {text!r})")
    caption = browser.evaluate("document.getElementById('view-caption').textContent")
    checks.expect(caption == "Function of two Variables", f"the view's caption is the desktop's (got {caption!r})")
    # A script can press Start past the modal box: it closes, and the Start
    # draws, or says why not.
    press_start(browser, CASES[3][1])
    press_start(browser, CASES[4][1])
    text = browser.evaluate(BOX_TEXT)
    checks.expect(text == native(render, CASES[4][1])[1], f"a failing Start pressed past the box: its own box ({text!r})")
    press_start(browser, DEFAULT)
    expected, _ = native(render, DEFAULT)
    checks.expect(box_text(browser) is None and canvas(browser) == expected,
                  "a Start pressed while the box is up: the box closes and the Start draws")


# Fails at its last red curve, the 101st (x = 3.24e7 maps to column 2.16e9).
LATE_FAILURE = "1 0 0 1 0 0 -4.5 4.5 -2 2 0 3.24e7 -1 1"


def check_supersede(browser, render, checks):
    # A pause after every few curves makes any run long enough to press Start in.
    browser.evaluate("_PageSetFrameInterval(0)")
    first = CASES[1][1]
    browser.evaluate(f"{SET_FIELDS}({json.dumps(first.split())}); document.getElementById('Start').click()")
    browser.evaluate("new Promise((resolve) => setTimeout(resolve, 50))")
    state = browser.evaluate("document.body.dataset.state")
    partial = canvas(browser)
    whole, _ = native(render, first)
    checks.expect(state == "drawing" and partial != whole,
                  f"a Start is still drawing, part of its picture shown (state {state})")
    press_start(browser, DEFAULT)
    expected, _ = native(render, DEFAULT)
    checks.expect(canvas(browser) == expected, "a Start pressed during a drawing: the newest Start's picture")
    checks.expect(box_text(browser) is None, "a superseded Start shows no box")
    # One that would fail at its last curve, superseded in its first ones.
    browser.evaluate(f"{SET_FIELDS}({json.dumps(LATE_FAILURE.split())}); document.getElementById('Start').click()")
    state = browser.evaluate("document.body.dataset.state")
    press_start(browser, DEFAULT)
    checks.expect(native(render, LATE_FAILURE)[1] and state == "drawing" and box_text(browser) is None
                  and canvas(browser) == expected,
                  f"a Start superseded before the curve it fails on shows no box (state {state})")
    browser.evaluate("_PageSetFrameInterval(1000 / 60)")



def key(browser, name, code, modifiers=0):
    browser.key(name, code, modifiers)


def mouse(browser, kind, x, y, button="left", buttons=1, modifiers=0):
    browser.mouse(kind, x, y, button, buttons, modifiers)


def check_picture_of_fields(browser, render, checks, what, quiet=False):
    """After a Start the fields caused: the canvas is the native picture of
    what they now say (quiet: whether it is, said by the caller)."""
    # A drag's position is drawn in the next animation frame.
    browser.evaluate(NEXT_FRAMES)
    browser.wait_for("document.body.dataset.state === 'idle'")
    texts = browser.evaluate(FIELD_TEXTS)
    expected, _ = native(render, texts)
    if quiet:
        return canvas(browser) == expected
    checks.expect(canvas(browser) == expected, f"{what}: the picture of the texts the fields now hold")
    return texts


def check_interaction(browser, render, checks):
    # The hint and its tint, as the desktop's fields show them.
    browser.evaluate("document.getElementById('EditX2').focus(); document.getElementById('EditX2').select()")
    browser.insert_text("2.5 ")
    hint = browser.evaluate("[document.getElementById('EditX2').className, document.getElementById('EditX2').title]")
    checks.expect(hint == ["hinted", "read as 25"], f"a text read in part is tinted, its tooltip says what is read ({hint})")
    # A text too long for the field: the tooltip shows its start and length, then the hint.
    browser.evaluate("document.getElementById('EditX2').select()")
    browser.insert_text("1" * 200 + "x" * 50)
    title = browser.evaluate("document.getElementById('EditX2').title")
    checks.expect(title.startswith("1" * 200 + "… (250 characters)\nread as "),
                  f"a long text's tooltip: its first 200 characters, its length and the hint ({title[-60:]!r})")
    # A pasted text is kept up to its first line break.
    browser.evaluate("document.getElementById('EditX2').focus(); document.getElementById('EditX2').select()")
    browser.paste("4.5\r\n-2")
    pasted = browser.evaluate("[document.getElementById('EditX2').value, document.getElementById('EditX2').className]")
    checks.expect(pasted == ["4.5", ""], f"a paste keeps the text before its line break, untinted ({pasted})")
    undone = browser.evaluate("(() => { document.execCommand('undo'); return document.getElementById('EditX2').value; })()")
    checks.expect(undone == "1" * 200 + "x" * 50, f"Undo takes a paste back ({undone[:12]!r}...)")

    press_start(browser, DEFAULT)
    rect = browser.evaluate("(() => { const r = document.getElementById('Image').getBoundingClientRect();"
                            " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    # The arrow keys turn by a step and draw.
    browser.evaluate("document.getElementById('Image').focus()")
    key(browser, "ArrowRight", 39)
    texts = check_picture_of_fields(browser, render, checks, "Right arrow")
    checks.expect(texts[:6] != DEFAULT.split()[:6] and texts[6:] == DEFAULT.split()[6:],
                  f"Right arrow turns the projection only ({texts[:6]})")
    # An arrow key held while the focus leaves the picture: the turn ends
    # there, and the address follows its last position (and later Starts).
    press_start(browser, DEFAULT)
    browser.evaluate("document.getElementById('Image').focus()")
    browser.key_down("ArrowRight", 39)
    browser.evaluate(NEXT_FRAMES)
    browser.wait_for("document.body.dataset.state === 'idle'")
    before = browser.evaluate("location.hash")
    # The focus moved on by the keyboard. A headless Firefox's document never
    # has the focus, and fires no blur when it moves: there the blur a
    # focused window would fire is sent by hand.
    key(browser, "Tab", 9)
    browser.evaluate("document.hasFocus() || document.getElementById('Image').dispatchEvent(new FocusEvent('blur'))")
    browser.wait_for("document.body.dataset.state === 'idle'")
    now = browser.evaluate("location.hash")
    checks.expect(now != before and now.startswith("#i1=") and browser.evaluate("_PageTurning()") == 0,
                  f"a key held while the focus leaves: the turn ends, the address follows ({now[:30]}...)")
    browser.key_up("ArrowRight", 39)
    press_start(browser, DEFAULT)
    # Dragging turns from where the drag began; Escape puts the texts back.
    mouse(browser, "mousePressed", rect[0], rect[1])
    mouse(browser, "mouseMoved", rect[0] + 40, rect[1] + 10)
    dragged = check_picture_of_fields(browser, render, checks, "a drag")
    checks.expect(dragged[:6] != DEFAULT.split()[:6], f"a drag turns the projection ({dragged[:6]})")
    key(browser, "Escape", 27)
    restored = check_picture_of_fields(browser, render, checks, "Escape during a drag")
    checks.expect(restored == DEFAULT.split(), "Escape during a drag puts the texts of its start back")
    mouse(browser, "mouseReleased", rect[0] + 40, rect[1] + 10, buttons=0)

    # Save (Ctrl+S) and Copy (the menu) give a PNG of the raster's very pixels.
    expected, _ = native(render, DEFAULT)
    browser.evaluate("""(() => {
      window.savedPicture = null;
      HTMLAnchorElement.prototype.click = function () {
        const name = this.download;
        window.savedPicture = fetch(this.href).then((r) => r.arrayBuffer()).then((b) => [name, b]);
      };
      window.copiedPicture = null;
      navigator.clipboard.write = async (items) => {
        window.copiedPicture = items[0].getType('image/png').then((blob) => blob.arrayBuffer());
      };
    })()""")
    key(browser, "s", 83, modifiers=2)
    browser.wait_for("window.savedPicture !== null")
    name, data = browser.evaluate(
        f"window.savedPicture.then(([name, buffer]) => [name, {BASE64}(new Uint8Array(buffer))])")
    saved = base64.b64decode(data)
    width, height, rgb = read_png(saved)
    checks.expect(name == "graph3d.png" and (width, height) == (WIDTH, HEIGHT) and rgb == expected,
                  f"Ctrl+S saves graph3d.png, the raster's pixels ({name}, {width} x {height})")
    block = png_entries(saved)
    checks.expect(block == entry_block(render, DEFAULT.split()),
                  f"the saved PNG carries the entries of its picture ({(block or '')[:40]!r}...)")
    browser.context_click(rect[0], rect[1])
    shown = browser.evaluate("!document.getElementById('menu').hidden")
    browser.evaluate("document.getElementById('CopyPicture').click()")
    browser.wait_for("window.copiedPicture !== null")
    data = browser.evaluate(f"window.copiedPicture.then((buffer) => {BASE64}(new Uint8Array(buffer)))")
    copied = base64.b64decode(data)
    width, height, rgb = read_png(copied)
    checks.expect(shown and rgb == expected, "the menu's Copy Picture puts the raster's pixels on the clipboard")
    block = png_entries(copied)
    checks.expect(block == entry_block(render, DEFAULT.split()),
                  f"the copied PNG carries the entries of its picture ({(block or '')[:40]!r}...)")
    # A browser without ClipboardItem (Firefox before 127) says so in the box.
    said = browser.evaluate("""(async () => {
      const kept = window.ClipboardItem;
      delete window.ClipboardItem;
      document.getElementById('CopyPicture').click();
      await new Promise((resolve) => setTimeout(resolve, 50));
      window.ClipboardItem = kept;
      const text = document.getElementById('box-text').textContent;
      document.getElementById('box-ok').click();
      return text;
    })()""")
    checks.expect(said.startswith("This browser cannot put a picture on the clipboard."),
                  f"without ClipboardItem, Copy Picture says why in the box ({said!r})")


# A sampler of every animation frame: at the start of each it records what the
# previous frame showed (the fields' texts, a CRC-32 of the canvas's RGB bytes,
# whether the box was open). Registered a frame ahead, it runs before the
# frame's own drawing.
FRAME_SAMPLER = f"""(() => {{
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {{
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }}
  const crc = (d) => {{
    let c = 0xffffffff;
    for (let i = 0; i < d.length; i += 4)
      for (let k = 0; k < 3; k++) c = table[(c ^ d[i + k]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }};
  const c = document.getElementById('Image'), g = c.getContext('2d');
  window.framesSeen = [];
  window.sampling = true;
  const sample = () => {{
    if (!window.sampling) return;
    framesSeen.push([{FIELD_TEXTS}.join('\\t'), crc(g.getImageData(0, 0, c.width, c.height).data),
                     document.getElementById('box').open, performance.now()]);
    requestAnimationFrame(sample);
  }};
  requestAnimationFrame(sample);
}})()"""
# A drag driven from inside the page with synthetic pointer events, one every
# 1000/60 ms, as a 60 Hz mouse moves: the same in every engine.
SCRIPTED_DRAG = """((steps, stepX, stepY) => new Promise((resolve) => {
  const c = document.getElementById('Image'), r = c.getBoundingClientRect();
  const x0 = r.left + r.width / 4, y0 = r.top + r.height / 2;
  const at = (type, i, buttons) => c.dispatchEvent(new PointerEvent(type, {
    pointerId: 1, isPrimary: true, button: 0, buttons, bubbles: true, cancelable: true,
    clientX: x0 + i * stepX, clientY: y0 + i * stepY }));
  at('pointerdown', 0, 1);
  let i = 0;
  const timer = setInterval(() => {
    i += 1;
    at('pointermove', i, 1);
    if (i === steps) {
      clearInterval(timer);
      at('pointerup', i, 0);
      resolve();
    }
  }, 1000 / 60);
}))"""


def native_turn(render, texts, turn, frames, fps, suffix):
    """The native graph3d-render's animation of a turn of texts (.png: APNG,
    .gif: GIF), and its warning for the frames it could not draw, or ""."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "turn" + suffix)
        run = subprocess.run([render, "--turn", turn, "--frames", frames, "--fps", fps, "-o", out, "--", *texts],
                             capture_output=True, text=True)
        if run.returncode not in (0, 1) or not os.path.exists(out):
            raise RuntimeError(run.stderr)
        return pathlib.Path(out).read_bytes(), run.stderr.strip().removeprefix("graph3d-render: warning: ")


# What the page saves, as [name, bytes in base64], or null while nothing is.
SAVED_FILE = f"""(window.savedFile ? window.savedFile.then(([name, buffer]) => [name, {BASE64}(new Uint8Array(buffer))])
                                 : null)"""


def save_turn(browser, rect, angle, tilt, frames, fps, gif, by_key=False):
    """Save Turn from the view's menu (by_key: Ctrl+Shift+S over the view), the
    dialog's values typed and sent with Return; waits for a saved file or the
    box. Returns the id of the element that had the focus as the dialog opened."""
    browser.evaluate("""(() => {
      window.savedFile = null;
      HTMLAnchorElement.prototype.click = function () {
        const name = this.download;
        window.savedFile = fetch(this.href).then((r) => r.arrayBuffer()).then((b) => [name, b]);
      };
    })()""")
    if by_key:
        browser.evaluate("document.getElementById('Image').focus()")
        key(browser, "S", 83, modifiers=10)
    else:
        browser.context_click(rect[0], rect[1])
        browser.evaluate("document.getElementById('SaveTurn').click()")
    browser.wait_for("document.getElementById('turn').open")
    focused = browser.evaluate("document.activeElement.id")
    for field, text in (("TurnAngle", angle), ("TurnTilt", tilt), ("TurnFrames", frames), ("TurnFps", fps)):
        browser.evaluate(f"document.getElementById('{field}').focus(); document.getElementById('{field}').select()")
        browser.insert_text(text)
    browser.evaluate(f"document.getElementById('TurnFormat').value = '{'gif' if gif else 'apng'}'")
    key(browser, "Enter", 13)
    browser.wait_for("window.savedFile !== null || document.getElementById('box').open")
    return focused


def check_save_turn(browser, render, checks):
    """Save Turn makes the native graph3d-render's very file of the texts the
    fields hold, as APNG and as GIF; frames that cannot be drawn are saved and
    told; a value that cannot be read is told, and nothing is saved."""
    view = CASES[2][1].split()
    press_start(browser, CASES[2][1])
    rect = browser.evaluate(CANVAS_CENTRE)
    for gif, suffix in ((False, ".png"), (True, ".gif")):
        expected, _ = native_turn(render, view, "90,20", "6", "25", suffix)
        focused = save_turn(browser, rect, "90", "20", "6", "25", gif, by_key=gif)
        name, data = browser.evaluate(SAVED_FILE) or ["", ""]
        saved = base64.b64decode(data)
        closed = not browser.evaluate("document.getElementById('turn').open")
        said = box_text(browser)
        checks.expect(name == "graph3d-turn" + suffix and saved == expected and closed and said is None,
                      f"Save Turn as {suffix[1:].upper()} saves {name}: the native file byte for byte "
                      f"({len(saved)} and {len(expected)} bytes), the dialog closed")
        checks.expect(focused == "TurnAngle", f"Save Turn's dialog opens from {'Ctrl+Shift+S' if gif else 'the menu'} "
                      f"with the focus on Angle ({focused})")
    # With the window +-5.6e-7 wide the frames turned by 18 to 72 degrees
    # cannot be drawn (check_turn_frames).
    narrow = DEFAULT.split()
    narrow[6:8] = ["-5.6e-7", "5.6e-7"]
    press_start(browser, " ".join(narrow))
    expected, warning = native_turn(render, narrow, "90", "5", "10", ".png")
    save_turn(browser, rect, "90", "0", "5", "10", False)
    name, data = browser.evaluate(SAVED_FILE) or ["", ""]
    said = box_text(browser)
    checks.expect(warning != "" and said == warning + "." and base64.b64decode(data) == expected,
                  f"frames that cannot be drawn: the native file saved, the box says so ({said!r})")
    # A setting that cannot be read: the box names it; nothing saved, the
    # dialog stays, the field to fix focused.
    press_start(browser, DEFAULT)
    for settings, field, message in (
            (("90", "20", "0", "25"), "TurnFrames", 'Frames needs a whole number of frames from 1 to 3600, not "0"'),
            (("90", "1e999", "6", "25"), "TurnTilt", 'Tilt needs a finite number of degrees, not "1e999"')):
        save_turn(browser, rect, *settings, False)
        saved = browser.evaluate("window.savedFile")
        said = box_text(browser)
        after = browser.evaluate("[document.getElementById('turn').open, document.activeElement.id]")
        checks.expect(said == message and saved is None and after == [True, field],
                      f"a setting that cannot be read: the box says why ({said!r}), nothing is saved ({saved}), "
                      f"the dialog stays with {field} focused ({after})")
        browser.evaluate("document.getElementById('turn-cancel').click()")
    browser.evaluate("document.getElementById('Image').focus()")
    key(browser, "S", 83, modifiers=10)
    browser.wait_for("document.getElementById('turn').open")
    key(browser, "Escape", 27)
    checks.expect(not browser.evaluate("document.getElementById('turn').open"), "Escape closes Save Turn's dialog")


def frame_pictures(browser, render):
    """The frames the sampler saw: for each, whether it showed the whole picture
    of the texts it showed, and whether the box was open."""
    browser.evaluate("window.sampling = false")
    frames = browser.evaluate("window.framesSeen")
    seen = []
    for texts, crc, box_open, when in frames:
        expected, _ = native(render, texts.split("\t"))
        seen.append((texts, crc == zlib.crc32(expected or b"\xff" * (WIDTH * HEIGHT * 3)), box_open, when))
    return seen


def check_turn_frames(browser, render, checks):
    """Every frame of a turn shows a whole picture: a drag of many small moves
    (the browser's own input, 60 a second), a held arrow key, a drag through
    positions that cannot be drawn, one ending on such a position, Escape."""
    # With the picture window +-5.6e-7 wide the surface fits the pixel range
    # turned by 0 or 300 raster pixels across, not by 240.
    narrow = DEFAULT.split()
    narrow[6:8] = ["-5.6e-7", "5.6e-7"]
    narrow = " ".join(narrow)
    rect = browser.evaluate("(() => { const r = document.getElementById('Image').getBoundingClientRect();"
                            " return [r.left, r.top, r.width / 600]; })()")
    for what, texts, moves in (("a drag of small moves", DEFAULT, 150), ("a held arrow key", DEFAULT, 0),
                               ("a drag through failing positions", narrow, 150),
                               ("a drag ending on a failing position", narrow, 120),
                               ("Escape during a drag", DEFAULT, 60)):
        press_start(browser, texts)
        box_text(browser)
        before = browser.evaluate(FIELD_TEXTS)
        browser.evaluate(FRAME_SAMPLER)
        x0, y0 = rect[0] + 50, rect[1] + 200
        if moves:
            mouse(browser, "mousePressed", x0, y0)
            for i in range(1, moves + 1):
                mouse(browser, "mouseMoved", x0 + 2 * i * rect[2], y0 + (i % 5))
                time.sleep(1 / 60)
            if what.startswith("Escape"):
                key(browser, "Escape", 27)
            mouse(browser, "mouseReleased", x0 + 2 * moves * rect[2], y0 + (moves % 5), buttons=0)
        else:
            browser.evaluate("document.getElementById('Image').focus()")
            for i in range(40):
                browser.key_down("ArrowRight", 39, repeat=i > 0)
                time.sleep(1 / 30)
            browser.key_up("ArrowRight", 39)
        browser.wait_for("document.body.dataset.state === 'idle'")
        browser.evaluate(NEXT_FRAMES)
        frames = frame_pictures(browser, render)
        after = browser.evaluate(FIELD_TEXTS)
        _, message = native(render, after)
        fails = what.endswith("failing position")
        partial = sum(1 for f in frames if not f[1])
        # The box may come only once the final position is on the canvas.
        final = "\t".join(after)
        last_other = max((i for i, f in enumerate(frames) if f[0] != final), default=-1)
        boxes_during = sum(1 for f in frames[:last_other + 1] if f[2])
        distinct = len({f[0] for f in frames})
        checks.expect(len(frames) >= 20 and partial == 0,
                      f"{what}: every frame shows a whole picture ({partial} of {len(frames)} do not; "
                      f"{distinct} different pictures)")
        checks.expect(frames[-1][0] == final, f"{what}: the last frame is the final position's")
        if what.startswith("Escape"):
            checks.expect(after == before, f"{what}: the texts of the drag's start are back")
        else:
            checks.expect(after != before, f"{what}: the fields hold the turned projection")
        if texts == narrow:
            failing = sum(1 for f in frames if native(render, f[0].split("\t"))[1])
            checks.expect(0 < failing < len(frames), f"{what}: it passes through failing positions ({failing})")
        said = box_text(browser)
        checks.expect(boxes_during == 0 and said == (message if fails else None) and bool(message) == fails,
                      f"{what}: no box during the turn, at its end {said!r}")


def check_links(browser, url, render, checks):
    """The address is the picture: the fragment follows a Start; a link opens
    its picture; a broken one opens the defaults and says why; a picture file
    dropped on the page gives its entries back."""
    texts = CASES[2][1].split()
    press_start(browser, CASES[2][1])
    names = [n[4:].lower() for n in NAMES]
    fragment = "&".join(f"{n}={urllib.parse.quote(t, safe='-._~')}" for n, t in zip(names, texts))
    shown = browser.evaluate("location.hash")
    checks.expect(shown == "#" + fragment, f"after a Start the address holds its texts ({shown[:50]}...)")
    # A Start that fails while reading its texts draws nothing: the address,
    # Copy Link and Save stay with the picture the canvas shows.
    press_start(browser, CASES[4][1])
    box_text(browser)
    browser.evaluate("""(() => {
      window.copiedLink = null;
      navigator.clipboard.writeText = async (text) => { window.copiedLink = text; };
      document.getElementById('CopyLink').click();
    })()""")
    browser.wait_for("window.copiedLink !== null")
    shown, copied = browser.evaluate("[location.hash, window.copiedLink]")
    checks.expect(shown == "#" + fragment and copied.endswith("#" + fragment),
                  f"after a Start that fails while reading, the address and Copy Link keep the picture shown "
                  f"({shown[:30]}..., {copied[-30:]})")

    def link_of(values):
        return "&".join(f"{n}={urllib.parse.quote(t, safe='-._~')}" for n, t in zip(names, values))

    odd = ["1 & 2", "\u00e9=#", "1", "0", "0", "1", "-4.5", "4.5", "-2", "2", "-2.5", "2.5", "-2.5", "2.5"]
    # Bytes that are not UTF-8, and a line break, which a field cannot hold:
    # the field, the core and the next link agree on what the field shows.
    raw = "&".join(["i1=%FF1", "i2=1%0A2"] + link_of(DEFAULT.split()).split("&")[2:])
    shown_raw = ["\ufffd1", "12"] + DEFAULT.split()[2:]
    for what, link, want in (("a link", fragment, texts), ("a link with odd texts", link_of(odd), odd),
                             ("a link with bytes that are not UTF-8 and a line break", raw, shown_raw)):
        browser.navigate("about:blank")  # a page opened afresh, not a fragment changed
        browser.navigate(url + "#" + link)
        browser.wait_for("document.body && document.body.dataset.state === 'idle'")
        browser.evaluate(NEXT_FRAMES)
        browser.wait_for("document.body.dataset.state === 'idle'")
        got = browser.evaluate(FIELD_TEXTS)
        expected, message = native(render, want)
        checks.expect(got == want and canvas(browser) == expected,
                      f"{what} opens with its texts and picture ({got[:2]})")
        shown = browser.evaluate("location.hash")
        checks.expect(shown == "#" + link_of(want), f"{what}: the address is then the picture's ({shown[:30]}...)")
    browser.navigate("about:blank")
    browser.navigate(url + "#i1=%G0")
    browser.wait_for("document.body && document.body.dataset.state === 'idle'")
    said = box_text(browser)
    checks.expect(said == "This address\u2019s entries cannot be read: %G0 is not a byte."
                  and browser.evaluate(FIELD_TEXTS) == DEFAULT.split(),
                  f"a broken link opens the defaults and says why ({said!r})")
    # A fragment changed in the open page's address bar.
    browser.evaluate(f"location.hash = {json.dumps(fragment)}")
    browser.evaluate(NEXT_FRAMES)
    browser.wait_for("document.body.dataset.state === 'idle'")
    checks.expect(browser.evaluate(FIELD_TEXTS) == texts, "a fragment changed in the address bar: its texts")
    # A PNG graph3d-render wrote, dropped on the page.
    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "mesh.png")
        subprocess.run([render, "-o", picture, "--", *CASES[1][1].split()], check=True)
        data = base64.b64encode(pathlib.Path(picture).read_bytes()).decode()
    for name, payload, want in (("mesh.png", data, CASES[1][1].split()),
                                ("notes.txt", base64.b64encode(b"not a picture").decode(), None)):
        browser.evaluate(f"""(() => {{
          const bytes = Uint8Array.from(atob('{payload}'), (c) => c.charCodeAt(0));
          const data = new DataTransfer();
          data.items.add(new File([bytes], '{name}'));
          document.getElementById('Draw3D').dispatchEvent(
            new DragEvent('drop', {{ dataTransfer: data, bubbles: true, cancelable: true }}));
        }})()""")
        browser.evaluate("new Promise((resolve) => setTimeout(resolve, 300))")
        browser.wait_for("document.body.dataset.state === 'idle'")
        if want:
            expected, _ = native(render, " ".join(want))
            checks.expect(browser.evaluate(FIELD_TEXTS) == want and canvas(browser) == expected,
                          "a PNG graph3d wrote, dropped on the page: its texts and picture")
        else:
            said = box_text(browser)
            checks.expect(said == "Cannot take the entries from notes.txt: it is not a PNG, GIF, SVG or PPM picture",
                          f"a file without entries, dropped: the box says why ({said!r})")
    # The same PNG pasted over the picture (Ctrl+V); a paste without a picture.
    press_start(browser, DEFAULT)
    for what, payload, want, says in (
            ("a PNG graph3d wrote, pasted", data, CASES[1][1].split(), None),
            ("a paste without a picture", None, None, "Cannot take the entries from the clipboard: it holds no picture")):
        add = (f"data.items.add(new File([Uint8Array.from(atob('{payload}'), (c) => c.charCodeAt(0))], 'image.png',"
               " { type: 'image/png' }));") if payload else "data.setData('text/plain', '-0.6');"
        # The event made by hand with its data: a ClipboardEvent constructed
        # with clipboardData loses its files in Firefox.
        browser.evaluate(f"""(() => {{
          const data = new DataTransfer();
          {add}
          const c = document.getElementById('Image');
          c.focus();
          const paste = new Event('paste', {{ bubbles: true, cancelable: true }});
          Object.defineProperty(paste, 'clipboardData', {{ value: data }});
          c.dispatchEvent(paste);
        }})()""")
        browser.evaluate("new Promise((resolve) => setTimeout(resolve, 300))")
        browser.wait_for("document.body.dataset.state === 'idle'")
        if want:
            expected, _ = native(render, want)
            checks.expect(browser.evaluate(FIELD_TEXTS) == want and canvas(browser) == expected,
                          f"{what}: its texts and picture")
        else:
            said = box_text(browser)
            checks.expect(said == says, f"{what}: the box says so ({said!r})")


def check_crisp(browser, url, render, checks, artefacts):
    expected, _ = native(render, DEFAULT)
    for ratio, factor in ((1, 1), (1.5, 1), (2, 2)):
        # Opened at that ratio: the page follows later changes of the ratio too,
        # but an emulated change is not always told to it.
        browser.command("Emulation.setDeviceMetricsOverride", width=1000, height=900, deviceScaleFactor=ratio,
                        mobile=False)
        browser.open(url)
        press_start(browser, DEFAULT)
        css = WIDTH * factor / ratio
        box = browser.evaluate("(() => { const r = document.getElementById('Image').getBoundingClientRect();"
                               " return [r.left + scrollX, r.top + scrollY, r.width]; })()")
        shot = screenshot(browser, {"x": box[0], "y": box[1], "width": css, "height": HEIGHT * factor / ratio})
        width, height, rgb = read_png(shot)
        scaled = bytearray()
        for y in range(HEIGHT * factor):
            row = expected[(y // factor) * WIDTH * 3:(y // factor + 1) * WIDTH * 3]
            for x in range(WIDTH * factor):
                scaled += row[(x // factor) * 3:(x // factor) * 3 + 3]
        ok = abs(box[2] - css) < 0.01 and (width, height) == (WIDTH * factor, HEIGHT * factor) and rgb == bytes(scaled)
        detail = "" if ok else f" (canvas {box[2]} CSS pixels wide, a {width} x {height} image; " \
                               f"{first_difference(rgb, bytes(scaled))})"
        checks.expect(ok, f"device pixel ratio {ratio}: each raster pixel is {factor} x {factor} device pixels"
                      + detail)
        page = browser.evaluate("(() => { const p = document.getElementById('Control_Panel').getBoundingClientRect();"
                                " const v = document.getElementById('Draw3D').getBoundingClientRect();"
                                " return [Math.max(p.right, v.right) + scrollX + 8, v.bottom + scrollY + 8]; })()")
        pathlib.Path(artefacts, f"page-dpr{ratio}.png").write_bytes(
            screenshot(browser, {"x": 0, "y": 0, "width": page[0], "height": page[1]}))
    browser.command("Emulation.clearDeviceMetricsOverride")


def check_from_disk(path, render, checks):
    browser = Browser()
    try:
        browser.open(pathlib.Path(path).resolve().as_uri())
        press_start(browser, DEFAULT)
        expected, _ = native(render, DEFAULT)
        checks.expect(canvas(browser) == expected, "opened from the disk: the default picture")
    finally:
        browser.close()


# Presses Start and resolves the moment the page says the run is over: the
# last curve is on the canvas by then.
START_AND_WAIT = """new Promise((resolve) => {
  const observer = new MutationObserver(() => {
    if (document.body.dataset.state === 'idle') { observer.disconnect(); resolve(); }
  });
  observer.observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
  document.getElementById('Start').click();
})"""


def bench(browser, url, page, artefacts, runs=30):
    # The first runs in a fresh page are slower: the browser optimises the
    # WebAssembly as it finds it hot, in the background, for a second or so
    # after the page opens. So 30 from the start, then 30 more, then 30 once
    # the page has been open a while (when a person would press Start).
    for label in ("in a fresh page", "the next 30", "30 more, 2 s later"):
        if label.endswith("later"):
            time.sleep(2)
        times = []
        for _ in range(runs):
            times.append(browser.evaluate(f"(async () => {{ const t0 = performance.now(); await {START_AND_WAIT};"
                                          " return performance.now() - t0; })()"))
        print(f"default Start, click to the last curve on the canvas, {label}: median {statistics.median(times):.2f}"
              f" ms (least {min(times):.2f}, most {max(times):.2f})")
    # The run alone, called straight from script: what the click and the
    # page's events add is the difference (large in WebKitGTK).
    alone = browser.evaluate("""(async () => { const out = []; for (let i = 0; i < 30; ++i) {
        const t0 = performance.now(); _PageAsk(0); await Module.ccall('PageRun', null, [], [], {async: true});
        out.push(performance.now() - t0); } return out; })()""")
    print(f"default Start, the run alone (PageRun from script, 30 more): median {statistics.median(alone):.2f} ms"
          f" (least {min(alone):.2f}, most {max(alone):.2f})")
    # A position of a drag alone, drawn whole as a turn draws it, in the
    # default window and in one where every vertex fails (at the first, before
    # a segment is drawn): a drag through failing positions is to be as
    # smooth as through good ones.
    for label, texts in (("the default window", DEFAULT), ("a window every vertex fails in", FAILING)):
        press_start(browser, texts)
        box_text(browser)
        positions = browser.evaluate("""(async () => { const out = []; for (let i = 0; i < 30; ++i) {
            const t0 = performance.now(); _PageAsk(1); await Module.ccall('PageRun', null, [], [], {async: true});
            out.push(performance.now() - t0); }
            _PageEndTurn(); await Module.ccall('PageRun', null, [], [], {async: true}); return out; })()""")
        box_text(browser)
        print(f"a turn position alone, {label} (PageRun from script, 30): median {statistics.median(positions):.2f}"
              f" ms (least {min(positions):.2f}, most {max(positions):.2f})")
    bench_opening(browser, page, artefacts)
    # Starts back to back for 4 s in the page opened once more, by the time
    # since it opened. The browser keeps the code it compiled for the same
    # WebAssembly, so this shows a page opened again, not a cold browser.
    browser.navigate(url)
    browser.wait_for("document.body && document.body.dataset.state === 'idle'")
    starts = browser.evaluate(f"""(async () => {{ const out = []; const end = performance.now() + 4000;
        while (performance.now() < end) {{ const t0 = performance.now(); await {START_AND_WAIT};
          out.push([t0, performance.now() - t0]); }} return out; }})()""")
    quarters = {}
    for opened_at, took in starts:
        quarters.setdefault(int(opened_at // 500), []).append(took)
    print("default Start in the page opened again, by the time since it opened: " + ", ".join(
        f"{k / 2:.1f} s {statistics.median(v):.2f} ms ({len(v)})" for k, v in sorted(quarters.items())))


NAVIGATION_LOADED = "(() => { const n = performance.getEntriesByType('navigation')[0]; return n ? n.loadEventEnd : 0; })()"


def bench_opening(browser, page, artefacts, rounds=12):
    """Opening the page from the disk, against a blank page from the disk, in
    turns: the blank page's load, the moment the page can Start (its mark), both
    from the start of the navigation; then its first Start, clicked at once or
    (every other opening) 0.3 s later, as soon as a hand could, and 8 more."""
    blank = pathlib.Path(artefacts, "blank.html")
    blank.write_text('<!doctype html><html lang="en"><head><meta charset="utf-8"><title>blank</title></head>'
                     "<body></body></html>\n", encoding="utf-8")
    loaded, ready, late, first, later = [], [], [], ([], []), []
    for round_ in range(rounds):
        browser.navigate(blank.resolve().as_uri())
        browser.wait_for(f"document.readyState === 'complete' && {NAVIGATION_LOADED} > 0")
        loaded.append(browser.evaluate(NAVIGATION_LOADED))
        browser.navigate(pathlib.Path(page).resolve().as_uri())
        browser.wait_for("document.body && document.body.dataset.state === 'idle'")
        ready.append(browser.evaluate("performance.getEntriesByName('graph3d-ready')[0].startTime"))
        late.append(ready[-1] - loaded[-1])
        if round_ % 2:
            time.sleep(0.3)
        first[round_ % 2].append(browser.evaluate(f"(async () => {{ const t0 = performance.now(); await {START_AND_WAIT};"
                                      " return performance.now() - t0; })()"))
        later.append(statistics.median(browser.evaluate(
            f"(async () => {{ const out = []; for (let i = 0; i < 8; ++i) {{ const t0 = performance.now();"
            f" await {START_AND_WAIT}; out.push(performance.now() - t0); }} return out; }})()")))
    print(f"a blank page from the disk, loaded: median {statistics.median(loaded):.1f} ms"
          f" (least {min(loaded):.1f}, most {max(loaded):.1f}; {rounds} openings)")
    print(f"the page from the disk, ready to Start: median {statistics.median(ready):.1f} ms"
          f" (least {min(ready):.1f}, most {max(ready):.1f}); after the blank page's load, paired:"
          f" median {statistics.median(late):.1f} ms")
    for label, times in (("the moment it is ready", first[0]), ("0.3 s later", first[1])):
        print(f"its first Start, clicked {label}: median {statistics.median(times):.2f} ms"
              f" (least {min(times):.2f}, most {max(times):.2f})")
    print(f"the 8 Starts after the first: median {statistics.median(later):.2f} ms")


def bench_turn(browser, url, render):
    """A 3-second drag at 60 moves a second, in a freshly opened page and again:
    the share of frames that show a whole picture, and whole pictures a second."""
    for label in ("its first drag in a freshly opened page", "a second drag"):
        if label.startswith("its first"):
            browser.navigate(url)
            browser.wait_for("document.body && document.body.dataset.state === 'idle'")
        press_start(browser, DEFAULT)
        browser.evaluate(FRAME_SAMPLER)
        began = browser.evaluate("performance.now()")
        browser.evaluate(f"{SCRIPTED_DRAG}(180, 2, 0.25)")
        ended = browser.evaluate("performance.now()")
        browser.wait_for("document.body.dataset.state === 'idle'")
        frames = [f for f in frame_pictures(browser, render) if began <= f[3] <= ended + 20]
        whole = [f for f in frames if f[1]]
        pictures = len({f[0] for f in whole})
        seconds = (ended - began) / 1000
        print(f"a 60 Hz drag of {seconds:.1f} s, {label}: {len(whole)} of {len(frames)} frames whole "
              f"({100 * len(whole) / max(1, len(frames)):.1f} %), {pictures / seconds:.0f} different whole "
              f"pictures a second")


FORMULA = "document.getElementById('EditFormula').value"


def start_formula(browser, formula, how="click"):
    """Types formula into the Function field (as an input method puts it) and
    draws it: with Draw, or with Return in the field."""
    browser.evaluate(f"""(() => {{
      const f = document.getElementById('EditFormula');
      f.focus();
      f.value = {json.dumps(formula)};
      if ('{how}' === 'click') document.getElementById('DrawFormula').click();
    }})()""")
    if how == "return":
        key(browser, "Enter", 13)
    browser.wait_for("document.body.dataset.state === 'idle'")


def check_formulas(browser, url, render, checks):
    """The Function field: a formula drawn as graph3d-render draws it, with
    Draw and with Return; a refused one says why and where and changes
    nothing; Default; the menu's Function... and Ctrl+F; the formula in the
    link, in a link opened afresh, and in a saved PNG's entries."""
    checks.expect(browser.evaluate(FORMULA) == "cos(4*x^2 + 2*y^2) * exp(-(x^2 + y^2))",
                  f"the Function field holds the default formula ({browser.evaluate(FORMULA)!r})")
    press_start(browser, DEFAULT)
    dome = "sqrt(1 - x^2 - y^2)"
    start_formula(browser, dome)
    expected, _ = native(render, DEFAULT, dome)
    checks.expect(canvas(browser) == expected and expected != native(render, DEFAULT)[0],
                  "Draw draws the formula, as graph3d-render --function does")
    shown = browser.evaluate("location.hash")
    checks.expect(shown.endswith("&boundy2=2.5&f=sqrt%281%20-%20x%5E2%20-%20y%5E2%29"),
                  f"the address carries the formula ({shown[-50:]})")
    # An arrow key turns the dome.
    browser.evaluate("document.getElementById('Image').focus()")
    key(browser, "ArrowRight", 39)
    browser.evaluate("document.getElementById('Image').dispatchEvent(new KeyboardEvent('keyup', {key: 'ArrowRight'}))")
    browser.evaluate(NEXT_FRAMES)
    browser.wait_for("document.body.dataset.state === 'idle'")
    turned = browser.evaluate(FIELD_TEXTS)
    expected, _ = native(render, turned, dome)
    checks.expect(turned != DEFAULT.split() and canvas(browser) == expected,
                  "an arrow key turns the typed surface")
    before = canvas(browser)
    start_formula(browser, "x*(y", how="return")
    said = box_text(browser)
    checks.expect(said == 'The formula cannot be read: a ")" is missing at character 5.' and canvas(browser) == before,
                  f"a formula that cannot be read: the box says why and where, the picture stays ({said!r})")
    # 256 parentheses deep is read; one more is refused, never a crash.
    deep = "(" * 255 + "x*y" + ")" * 255
    start_formula(browser, deep)
    expected, _ = native(render, turned, deep)
    checks.expect(box_text(browser) is None and canvas(browser) == expected, "a formula 255 parentheses deep draws")
    start_formula(browser, "(" + "(" * 256 + "x" + ")" * 257)
    said = box_text(browser)
    checks.expect(said == 'The formula cannot be read: more than 256 "(" are open at character 257.',
                  f"257 parentheses open are refused ({said!r})")
    browser.evaluate("document.getElementById('DefaultFormula').click()")
    checks.expect(browser.evaluate(FORMULA) == "cos(4*x^2 + 2*y^2) * exp(-(x^2 + y^2))"
                  and browser.evaluate("document.activeElement.id") == "EditFormula",
                  "Default puts the default formula back")
    # The menu's Function... and Ctrl+F over the picture: the field, its text selected.
    browser.evaluate("document.getElementById('Image').focus(); document.getElementById('FunctionMenu').click()")
    checks.expect(browser.evaluate("document.activeElement.id") == "EditFormula",
                  "the menu's Function... goes to the field")
    browser.evaluate("document.getElementById('Image').focus()")
    key(browser, "f", 70, modifiers=2)
    selected = browser.evaluate("""(() => { const f = document.activeElement;
      return f.id === 'EditFormula' && f.selectionStart === 0 && f.selectionEnd === f.value.length; })()""")
    checks.expect(selected, "Ctrl+F over the picture selects the formula for typing over")
    # A link with a formula, opened afresh.
    texts = CASES[2][1].split()
    names = [n[4:].lower() for n in NAMES]
    holes = "1/(x*y) + ln(x)"
    link = "&".join(f"{n}={urllib.parse.quote(t, safe='-._~')}" for n, t in zip(names, texts))
    link += "&f=" + urllib.parse.quote(holes, safe="-._~")
    browser.navigate("about:blank")
    browser.navigate(url + "#" + link)
    browser.wait_for("document.body && document.body.dataset.state === 'idle'")
    browser.evaluate(NEXT_FRAMES)
    browser.wait_for("document.body.dataset.state === 'idle'")
    expected, _ = native(render, texts, holes)
    checks.expect(browser.evaluate(FORMULA) == holes and browser.evaluate(FIELD_TEXTS) == texts
                  and canvas(browser) == expected, "a link with a formula opens with its formula and picture")
    # Save: the PNG's entries are version 2, the formula on their last line.
    browser.evaluate("""(() => {
      window.savedPicture = null;
      HTMLAnchorElement.prototype.click = function () {
        window.savedPicture = fetch(this.href).then((r) => r.arrayBuffer());
      };
    })()""")
    browser.evaluate("document.getElementById('SavePicture').click()")
    browser.wait_for("window.savedPicture !== null")
    saved = base64.b64decode(browser.evaluate(f"window.savedPicture.then((b) => {BASE64}(new Uint8Array(b)))"))
    block = png_entries(saved) or ""
    want = entry_block(render, texts).replace("graph3d-entries 1", "graph3d-entries 2") + f"function = {holes}\n"
    checks.expect(block == want and read_png(saved)[2] == expected,
                  f"the saved PNG carries the formula ({block[-40:]!r})")


CANVAS_CENTRE = """(() => { const r = document.getElementById('Image').getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2, r.left, r.top]; })()"""


def scale_texts(browser):
    return browser.evaluate(FIELD_TEXTS)[6:10]


def check_explore(browser, url, render, checks, touch=False, middle=True):
    """Zoom, pan, Home and the history: each position the picture of the
    texts the fields then hold (a frame after its event), the Scale texts the
    windows worked out by hand (the core's tests), Escape, Home and a double
    click, the browser's Back and Forward through the views, a reload; with
    touch, the fingers (Chromium's DevTools protocol). Without middle the
    first pan is Shift and the left button's too (WebKitWebDriver lets the
    middle button go as a click of the left one, never as its release)."""
    browser.evaluate("_PageSetFrameInterval(1000 / 60); document.getElementById('DefaultFormula').click()")
    press_start(browser, DEFAULT)
    checks.expect(box_text(browser) is None, f"the default picture, no box ({box_text(browser)!r})")
    cx, cy, left, top = browser.evaluate(CANVAS_CENTRE)
    start_steps = browser.evaluate("history.length")
    # The wheel: four notches up at the centre halve the window about it,
    # every frame the picture of the fields then.
    whole = True
    for _ in range(4):
        browser.wheel(cx, cy, -120)
        whole = whole and check_picture_of_fields(browser, render, checks, "a wheel notch", quiet=True)
    checks.expect(whole, "every wheel notch's frame is the picture of the texts the fields then hold")
    checks.expect(scale_texts(browser) == ["-2.25", "2.25", "-1", "1"],
                  f"four notches up halve the window about the pointer ({scale_texts(browser)})")
    checks.expect(browser.evaluate("[window.scrollX, window.scrollY, visualViewport.scale]") == [0, 0, 1],
                  "the wheel over the canvas zooms the picture, not the page")
    # The burst ends once the wheel rests: a step of the history.
    browser.wait_for(f"history.length === {start_steps + 1} && _PageTurning() === 0", timeout=5)
    zoomed = browser.evaluate(FIELD_TEXTS)
    # A pan with the middle button: 60 right and 50 up, the picture follows.
    button, buttons, modifiers = ("middle", 4, 0) if middle else ("left", 1, 8)
    mouse(browser, "mousePressed", cx, cy, button=button, buttons=buttons, modifiers=modifiers)
    for k in range(1, 11):
        mouse(browser, "mouseMoved", cx + 6 * k, cy - 5 * k, button=button, buttons=buttons, modifiers=modifiers)
    panned = check_picture_of_fields(browser, render, checks, f"a pan with the {button} button")
    mouse(browser, "mouseReleased", cx + 60, cy - 50, button=button, buttons=0, modifiers=modifiers)
    browser.wait_for("document.body.dataset.state === 'idle' && _PageTurning() === 0")
    checks.expect(panned[6:10] == ["-2.7", "1.8", "-1.2", "0.8"],
                  f"the {button} button pans: the picture follows the pointer ({panned[6:10]})")
    # Where the middle button pastes (Linux), its release pastes nothing here.
    checks.expect(box_text(browser) is None, f"the middle button's release pastes nothing ({box_text(browser)!r})")
    # Shift and the left button pan too; Escape puts the pan back.
    mouse(browser, "mousePressed", cx, cy, modifiers=8)
    mouse(browser, "mouseMoved", cx - 30, cy, modifiers=8)
    shifted = check_picture_of_fields(browser, render, checks, "a pan with Shift")
    checks.expect(shifted[6:10] == ["-2.475", "2.025", "-1.2", "0.8"] and shifted[:6] == DEFAULT.split()[:6],
                  f"Shift and the left button pan, and turn nothing ({shifted[6:10]})")
    key(browser, "Escape", 27)
    restored = check_picture_of_fields(browser, render, checks, "Escape during a pan")
    mouse(browser, "mouseReleased", cx - 30, cy, buttons=0)
    checks.expect(restored == panned, "Escape during a pan puts its start back")
    # The keys: Shift and Right pan a tenth, - zooms out a notch.
    browser.evaluate("document.getElementById('Image').focus()")
    key(browser, "ArrowRight", 39, modifiers=8)
    keyed = check_picture_of_fields(browser, render, checks, "Shift and Right")
    checks.expect(keyed[6:10] == ["-3.15", "1.35", "-1.2", "0.8"], f"Shift and Right pan a tenth ({keyed[6:10]})")
    browser.wait_for("_PageTurning() === 0")
    # Back and Forward are the browser's: each view seen, drawn as a Start.
    for what, go, want in (("Back", "history.back()", panned), ("Back again", "history.back()", zoomed),
                           ("Forward", "history.forward()", panned)):
        browser.evaluate(go)
        browser.wait_for(f"JSON.stringify({FIELD_TEXTS}) === JSON.stringify({json.dumps(want)})", timeout=10)
        got = check_picture_of_fields(browser, render, checks, what)
        checks.expect(got == want, f"the browser's {what} gives the view before ({got[6:10]})")
    # A new step after going back: the ones ahead are dropped (the browser's rule).
    key(browser, "-", 189)
    check_picture_of_fields(browser, render, checks, "- zooms out")
    browser.wait_for("_PageTurning() === 0")
    # Home, and a double click: the fields of the last Start.
    key(browser, "Home", 36)
    homed = check_picture_of_fields(browser, render, checks, "Home")
    checks.expect(homed == DEFAULT.split(), f"Home gives the texts of the last Start back ({homed[6:10]})")
    browser.wheel(cx, cy, -240)
    check_picture_of_fields(browser, render, checks, "two notches")
    browser.double_click(cx, cy)
    homed = check_picture_of_fields(browser, render, checks, "a double click")
    checks.expect(homed == DEFAULT.split(), "a double click gives the texts of the last Start back")
    # A reload keeps the view shown.
    browser.wheel(cx, cy, 120)
    browser.wait_for("history.length > 0 && _PageTurning() === 0", timeout=5)
    shown = check_picture_of_fields(browser, render, checks, "a notch down")
    address = browser.evaluate("location.href")
    browser.navigate("about:blank")
    browser.open(address)
    reloaded = check_picture_of_fields(browser, render, checks, "a reload")
    checks.expect(reloaded == shown, f"a reload keeps the view shown ({reloaded[6:10]})")
    if not touch:
        return
    # Fingers: two spread to twice their distance halve the window about their
    # middle; moved together, they pan; one turns; two taps are Home.
    press_start(browser, DEFAULT)
    cx, cy, left, top = browser.evaluate(CANVAS_CENTRE)
    browser.touch("touchStart", [(cx - 50, cy)])
    browser.touch("touchStart", [(cx - 50, cy), (cx + 50, cy)])
    for k in range(1, 11):
        browser.touch("touchMove", [(cx - 50 - 5 * k, cy), (cx + 50 + 5 * k, cy)])
    pinched = check_picture_of_fields(browser, render, checks, "a pinch")
    checks.expect(pinched[6:10] == ["-2.25", "2.25", "-1", "1"] and pinched[:6] == DEFAULT.split()[:6],
                  f"two fingers twice as far apart halve the window, and turn nothing ({pinched[6:10]})")
    for k in range(1, 7):
        browser.touch("touchMove", [(cx - 100 + 10 * k, cy + 5 * k), (cx + 100 + 10 * k, cy + 5 * k)])
    moved = check_picture_of_fields(browser, render, checks, "two fingers moving")
    checks.expect(moved[6:10] == ["-2.7", "1.8", "-0.88", "1.12"],
                  f"two fingers moving together pan ({moved[6:10]})")
    browser.touch("touchEnd", [(cx - 40, cy + 30)])
    browser.touch("touchEnd", [])
    checks.expect(browser.evaluate("[window.scrollX, window.scrollY, visualViewport.scale]") == [0, 0, 1],
                  "a pinch over the canvas zooms the picture, not the page")
    browser.touch("touchStart", [(cx, cy)])
    browser.touch("touchMove", [(cx + 40, cy)])
    turned = check_picture_of_fields(browser, render, checks, "one finger")
    browser.touch("touchEnd", [])
    checks.expect(turned[:6] != DEFAULT.split()[:6] and turned[6:10] == moved[6:10], "one finger turns")
    for _ in range(2):
        browser.touch("touchStart", [(cx, cy)])
        browser.touch("touchEnd", [])
    homed = check_picture_of_fields(browser, render, checks, "a double tap")
    checks.expect(homed == DEFAULT.split(), "a double tap gives the texts of the last Start back")


def check_engine(name, make_browser, url, render, checks, attempts=2):
    """The page's checks through its own script and the browser's input, in
    another engine: Starts, a Start during a Start, the fields, the drag, the
    keys, Save and Copy, Save Turn, and every frame of a turn.

    Once in many runs under CI's load, WebKitGTK's browser goes away in the
    middle (the driver then deletes the session); the checks then run once
    more, whole, in a fresh browser, after printing what the browser said.
    A second loss fails, as does any check that failed in the first run."""
    browser = make_browser()
    try:
        browser.open(url)
        checks.engine = name + ": "
        check_starts(browser, render, checks)
        check_supersede(browser, render, checks)
        check_interaction(browser, render, checks)
        check_save_turn(browser, render, checks)
        check_turn_frames(browser, render, checks)
        errors = browser.evaluate("pageErrors")
        checks.expect(errors == [], f"no error in the page's script ({errors})")
        check_links(browser, url, render, checks)
        check_formulas(browser, url, render, checks)
        check_explore(browser, url, render, checks, middle=name != "WebKitGTK")
    except RuntimeError as error:
        said = browser.gone(error) if hasattr(browser, "gone") else None
        if said is None or attempts == 1:
            raise
        print(f"note  {name}: the browser went away ({error}); its last output:\n{said}\n"
              f"note  {name}: all of its checks again, in a fresh browser")
        checks.engine = ""
        browser.close()
        check_engine(name, make_browser, url, render, checks, attempts - 1)
    finally:
        checks.engine = ""
        browser.close()


def main():
    args = sys.argv[1:]
    benchmark = args[:1] in (["--bench"], ["--bench-webkit"], ["--bench-firefox"])
    engine = {"--bench-webkit": WebKitBrowser, "--bench-firefox": FirefoxBrowser}.get(args[0], Browser)
    if benchmark:
        args = args[1:]
    # --webkit, --firefox: the checks also in WebKitGTK's MiniBrowser (on the X
    # display in DISPLAY) and in Firefox ESR.
    engines = []
    while args[:1] in (["--webkit"], ["--firefox"]):
        engines.append(args.pop(0))
    # --drawing-only: the Starts, a Start during a Start and the turns, nothing
    # else (for the unoptimised build, whose pauses go through every call).
    drawing_only = args[:1] == ["--drawing-only"]
    if drawing_only:
        args = args[1:]
    page, render, artefacts = args
    os.makedirs(artefacts, exist_ok=True)
    server = serve(os.path.dirname(os.path.abspath(page)))
    url = f"http://127.0.0.1:{server.server_address[1]}/{os.path.basename(page)}"
    browser = engine() if benchmark else Browser()
    checks = Checks()
    try:
        browser.open(url)
        if benchmark:
            bench(browser, url, page, artefacts)
            if render != "-":
                bench_turn(browser, url, render)
            return 0
        check_starts(browser, render, checks)
        check_supersede(browser, render, checks)
        if drawing_only:
            check_turn_frames(browser, render, checks)
            return report(checks)
        check_interaction(browser, render, checks)
        check_save_turn(browser, render, checks)
        check_turn_frames(browser, render, checks)
        errors = browser.evaluate("pageErrors")
        checks.expect(errors == [], f"no error in the page's script ({errors})")
        check_links(browser, url, render, checks)
        check_formulas(browser, url, render, checks)
        check_explore(browser, url, render, checks, touch=True)
        check_crisp(browser, url, render, checks, artefacts)
        browser.close()
        if "--firefox" in engines:
            check_engine("Firefox", FirefoxBrowser, url, render, checks)
        if "--webkit" in engines:
            check_engine("WebKitGTK", WebKitBrowser, url, render, checks)
    finally:
        browser.close()
        server.shutdown()
    check_from_disk(page, render, checks)
    return report(checks)


def report(checks):
    if checks.failures:
        print(f"{len(checks.failures)} failed")
        return 1
    print("page: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
