#!/usr/bin/env python3
"""Fills the page template with the control panel, made from the desktop's own
form: every label, field and button at its place and size, with its text and
accessible name, so the page and the windows cannot drift apart. The Exit
button is left out: a page is closed with the browser.

    make-page.py FORM TEMPLATE OUTPUT
"""
import html
import sys
import xml.etree.ElementTree as ET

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


def main():
    form, template, output = sys.argv[1:4]
    panel, (width, height) = panel_html(form)
    page = open(template, encoding="utf-8").read()
    page = page.replace("<!-- panel -->", panel)
    page = page.replace("--panel-width: 0px", f"--panel-width: {width}px")
    page = page.replace("--panel-height: 0px", f"--panel-height: {height}px")
    open(output, "w", encoding="utf-8").write(page)


if __name__ == "__main__":
    main()
