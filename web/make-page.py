#!/usr/bin/env python3
"""Puts the page together, one HTML file:
- the control panel, made from the desktop's own form: every label, field and
  button at its place and size, with its text and accessible name, so the page
  and the windows cannot drift apart (the Exit button is left out: a page is
  closed with the browser);
- the icon, drawn by the core at build time (a PPM file), as a PNG;
- the core's WebAssembly at the top of the page, where the browser compiles it
  while it reads the rest, and the script emscripten made around it at the end.

    make-page.py FORM TEMPLATE CORE.js CORE.wasm ICON.ppm OUTPUT
"""
import base64
import html
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

LEFT_OUT = {"Exit_Button"}


def prop(widget, name):
    node = widget.find(f"property[@name='{name}']")
    return node


def text_of(widget, name):
    node = prop(widget, name)
    if node is None:
        return None
    inner = node.find("string")
    if inner is None:
        inner = node.find("cstring")
    return inner.text if inner is not None else None


def box_style(widget):
    rect = prop(widget, "geometry").find("rect")
    x, y, w, h = (int(rect.find(k).text) for k in ("x", "y", "width", "height"))
    return f"left:{x}px;top:{y}px;width:{w}px;height:{h}px"


def panel_html(form):
    root = ET.parse(form).getroot().find("widget")
    out = []
    for widget in root.findall("widget"):
        name = widget.get("name")
        if name in LEFT_OUT:
            continue
        kind = widget.get("class")
        style = box_style(widget)
        text = html.escape(text_of(widget, "text") or "")
        if kind == "QLabel":
            buddy = text_of(widget, "buddy")
            attrs = f' for="{buddy}"' if buddy else ""
            tag = "label" if buddy else "span"
            out.append(f'<{tag} id="{name}" class="label"{attrs} style="{style}">{text}</{tag}>')
        elif kind == "QPushButton":
            out.append(f'<button id="{name.removesuffix("_Button")}" type="button" style="{style}">{text}</button>')
        else:
            label = html.escape(text_of(widget, "accessibleName") or "", quote=True)
            description = html.escape(text_of(widget, "accessibleDescription") or "", quote=True)
            out.append(f'<input id="{name}" type="text" value="{text}" spellcheck="false" autocomplete="off" '
                       f'aria-label="{label}" aria-description="{description}" style="{style}">')
    rect = prop(root, "geometry").find("rect")
    size = (int(rect.find("width").text), int(rect.find("height").text))
    return "\n".join(out), size


def ppm_to_png(data):
    """A binary PPM (P6, maxval 255, comments allowed) as an RGB PNG."""
    fields, at = [], 2
    assert data[:2] == b"P6", "the icon is not a binary PPM"
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[at:end]))
        at = end
    width, height, maxval = fields
    assert maxval == 255, "the icon's PPM is not 8 bits a channel"
    pixels = data[at + 1:]
    assert len(pixels) == width * height * 3, "the icon's PPM is cut short"
    rows = b"".join(b"\0" + pixels[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def ascii_script(text):
    """The script with every character beyond ASCII written as an escape. It
    stands only in strings and comments (emscripten's minifier writes them out),
    where an escape means the same; a source all ASCII is read by the browser
    as one byte a character, quicker than a source with one character beyond."""
    out = []
    for c in text:
        if ord(c) < 128:
            out.append(c)
        elif ord(c) < 0x10000:
            out.append(f"\\u{ord(c):04x}")
        else:
            high, low = divmod(ord(c) - 0x10000, 0x400)
            out.append(f"\\u{0xd800 + high:04x}\\u{0xdc00 + low:04x}")
    return "".join(out)


def inline_script(text):
    # Inside <script> nothing may look like its end or a comment's start.
    lowered = text.lower()
    assert "</script" not in lowered and "<!--" not in lowered, "the script cannot stand inside the page"
    return text


def main():
    form, template, core_js, core_wasm, icon, output = sys.argv[1:7]
    notices = sys.argv[7:]
    panel, (width, height) = panel_html(form)
    page = open(template, encoding="utf-8").read()
    for marker in ("<!-- panel -->", '"@CORE@"', "<!-- script -->", 'rel="icon" href="data:,"'):
        assert page.count(marker) == 1, f"the template has no single {marker}"
    page = page.replace("<!-- panel -->", panel)
    with open(icon, "rb") as f:
        png = base64.b64encode(ppm_to_png(f.read())).decode("ascii")
    page = page.replace('rel="icon" href="data:,"', f'rel="icon" href="data:image/png;base64,{png}"')
    with open(core_wasm, "rb") as f:
        wasm = base64.b64encode(f.read()).decode("ascii")
    page = page.replace('"@CORE@"', f'"{wasm}"')
    with open(core_js, encoding="utf-8") as f:
        script = ascii_script(inline_script(f.read()))
    page = page.replace("<!-- script -->", f"<script>\n{script}</script>")
    page = page.replace("--panel-width: 0px", f"--panel-width: {width}px")
    page = page.replace("--panel-height: 0px", f"--panel-height: {height}px")
    # The libraries compiled into the core whose licences ask for their
    # notice in every copy (giflib's), or thank for one (zlib's).
    for path in reversed(notices):
        text = open(path, encoding="utf-8").read().strip()
        assert "--" not in text, f"{path} cannot stand in a comment"
        page = page.replace("<!doctype html>\n", f"<!doctype html>\n<!--\n{text}\n-->\n", 1)
    open(output, "w", encoding="utf-8").write(page)


if __name__ == "__main__":
    main()
