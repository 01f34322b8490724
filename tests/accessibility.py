#!/usr/bin/python3
"""graph3d as a screen reader meets it: the accessible tree over AT-SPI.

    accessibility.py PROGRAM

Run on a display with a session bus (scripts/desktop dbus-run-session -- ...).
Starts PROGRAM, finds it on the accessibility bus and checks the names, roles
and label relations of its windows, fields and picture. Exit status 0 when all
hold; each problem on a line of its own otherwise.
"""
import os
import subprocess
import sys
import time

import pyatspi

FIELDS = {
    "EditI1": "Projection i', horizontal", "EditI2": "Projection i', vertical",
    "EditJ1": "Projection j', horizontal", "EditJ2": "Projection j', vertical",
    "EditK1": "Projection k', horizontal", "EditK2": "Projection k', vertical",
    "EditX1": "Scale x, left edge", "EditX2": "Scale x, right edge",
    "EditY1": "Scale y, bottom edge", "EditY2": "Scale y, top edge",
    "EditBoundX1": "Surface Boundary x, from", "EditBoundX2": "Surface Boundary x, to",
    "EditBoundY1": "Surface Boundary y, from", "EditBoundY2": "Surface Boundary y, to",
}
# Each row label is the label of the row's first field.
LABELS = {"i'  =": "Projection i', horizontal", "j'  =": "Projection j', horizontal",
          "k' =": "Projection k', horizontal"}


def walk(node, depth=0):
    yield node
    if depth > 30:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find_application(pid, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount >= 2:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    return None


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program = subprocess.Popen([sys.argv[1]], env=env)
    problems = []
    try:
        app = find_application(program.pid)
        if app is None:
            print("the program did not appear on the accessibility bus")
            return 1
        nodes = list(walk(app))
        frames = {n.name for n in nodes if n.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW)}
        for caption in ("Control Panel", "Function of two Variables"):
            if caption not in frames:
                problems.append(f"no window named {caption!r} (windows: {sorted(frames)})")
        fields = {n.name: n for n in nodes if n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)}
        for name in FIELDS.values():
            if name not in fields:
                problems.append(f"no field named {name!r}")
            elif not fields[name].description:
                problems.append(f"field {name!r} has no description")
        unnamed = [n for n in nodes if n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and not n.name]
        if unnamed:
            problems.append(f"{len(unnamed)} fields without a name")
        for text, field in LABELS.items():
            labels = [n for n in nodes if n.getRole() == pyatspi.ROLE_LABEL and n.name == text]
            targets = [t.name for label in labels for r in label.getRelationSet()
                       if r.getRelationType() == pyatspi.RELATION_LABEL_FOR
                       for t in (r.getTarget(i) for i in range(r.getNTargets()))]
            if field not in targets:
                problems.append(f"label {text!r} is not the label of {field!r} (it labels {targets})")
        pictures = [n for n in nodes if n.getRole() == pyatspi.ROLE_IMAGE]
        if [p.name for p in pictures] != ["Surface picture"]:
            problems.append(f"pictures: {[p.name for p in pictures]}, not one named 'Surface picture'")
        elif "wire mesh" not in pictures[0].description:
            problems.append(f"the picture's description says {pictures[0].description!r}")
    finally:
        program.terminate()
        program.wait(10)
    for p in problems:
        print(p)
    print("accessible tree: all checks hold" if not problems else f"accessible tree: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
