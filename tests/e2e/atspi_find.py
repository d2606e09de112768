"""Finds a control of a running program through the accessibility bus (AT-SPI), as an
assistive tool finds it, and prints where it is on the screen, so that a test can move the
mouse there and click.

    atspi_find.py PROGRAM STEP [STEP...]

Each STEP is ROLE:NAME (NAME may be empty), matched among the descendants of the previous
match, the first of them in tree order; the program is the application named PROGRAM.
Prints "x y width height" of the last match in screen coordinates, with "visible" or
"hidden" (whether it is showing now), or nothing and exit 1 when a step finds nothing.
It needs the system's Python with its gi bindings (python3-gi, gir1.2-atspi-2.0).
"""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def matches(node, role, name):
    try:
        return node.get_role_name() == role and (not name or node.get_name() == name)
    except Exception:
        return False


def find(node, role, name, depth=0):
    if depth > 12:
        return None
    try:
        count = node.get_child_count()
    except Exception:
        return None
    for i in range(count):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        if matches(child, role, name):
            return child
    for i in range(count):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        found = find(child, role, name, depth + 1)
        if found is not None:
            return found
    return None


def main(argv):
    program, steps = argv[1], argv[2:]
    desktop = Atspi.get_desktop(0)
    node = None
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == program:
            node = app
    for step in steps:
        if node is None:
            break
        role, _, name = step.partition(":")
        node = find(node, role, name)
    if node is None:
        return 1
    extents = node.get_extents(Atspi.CoordType.SCREEN)
    showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
    print(extents.x, extents.y, extents.width, extents.height, "visible" if showing else "hidden")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
