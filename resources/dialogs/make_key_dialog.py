#!/usr/bin/env python3
"""Builds dialog 445 from its template: fills in the keyboard of key buttons.

Usage: make_key_dialog.py --template FILE --strings FILE --output FILE

A key button carries the id 1100 + the key index of its key, found by the key's name in
the string table (6000 + key index), so the buttons follow the table. The keyboard is a
PC keyboard: function keys, main block, navigation cluster and keypad; keys that are
only modifiers (Shift, Ctrl, Alt, Caps Lock, Num Lock) are shown disabled, as they are
not keys of their own here. A name that the table lacks, or a key alone of the table
that the keyboard leaves out, fails the build.
"""

import argparse
import os
import sys
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from generate_resources import read_strings, SourceError  # noqa: E402

FIRST_KEY_NAME = 6000
KEY_COUNT = 446
FIRST_KEY_BUTTON = 1100
PREFIX_IDS = (4007, 4008, 4009, 4010)

# One row per line: (key name, label, width in half keys[, rows]). A name starting with
# "~" is a modifier shown disabled; None is a gap.
MAIN = [
    [("Esc", "Esc", 2), (None, "", 2), ("F1", "F1", 2), ("F2", "F2", 2), ("F3", "F3", 2), ("F4", "F4", 2),
     (None, "", 1), ("F5", "F5", 2), ("F6", "F6", 2), ("F7", "F7", 2), ("F8", "F8", 2), (None, "", 1),
     ("F9", "F9", 2), ("F10", "F10", 2), ("F11", "F11", 2), ("F12", "F12", 2)],
    [("Backquote", "`", 2)] + [(d, d, 2) for d in "1234567890"] +
    [("Minus", "-", 2), ("Equals", "=", 2), ("Backspace", "Backspace", 4)],
    [("Tab", "Tab", 3)] + [(c, c, 2) for c in "QWERTYUIOP"] +
    [("LBracket", "[", 2), ("RBracket", "]", 2), ("Backslash", "\\", 3)],
    [("~Caps", "Caps", 4)] + [(c, c, 2) for c in "ASDFGHJKL"] +
    [("Semicolon", ";", 2), ("Quote", "'", 2), ("Enter", "Enter", 4)],
    [("~Shift", "Shift", 2), ("Key102", "<>", 2)] + [(c, c, 2) for c in "ZXCVBNM"] +
    [("Comma", ",", 2), ("Period", ".", 2), ("Slash", "/", 2), ("~Shift", "Shift", 6)],
    [("~Ctrl", "Ctrl", 3), ("~Alt", "Alt", 3), ("Space", "Space", 16), ("~Alt", "Alt", 3),
     ("RightCtrl", "Ctrl", 5)],
]
NAVIGATION = [
    [("PrintScrn", "PrtSc", 2), ("ScrLock", "ScrLk", 2), ("Pause", "Pause", 2)],
    [("Insert", "Ins", 2), ("Home", "Home", 2), ("PgUp", "PgUp", 2)],
    [("Delete", "Del", 2), ("End", "End", 2), ("PgDn", "PgDn", 2)],
    [],
    [(None, "", 2), ("Up", "\u2191", 2)],
    [("Left", "\u2190", 2), ("Down", "\u2193", 2), ("Right", "\u2192", 2)],
]
KEYPAD = [
    [],
    [("~NumLock", "Num", 2), ("PadSlash", "/", 2), ("PadStar", "*", 2), ("PadMinus", "-", 2)],
    [("Pad7", "7", 2), ("Pad8", "8", 2), ("Pad9", "9", 2), ("PadPlus", "+", 2, 2)],
    [("Pad4", "4", 2), ("Pad5", "5", 2), ("Pad6", "6", 2)],
    [("Pad1", "1", 2), ("Pad2", "2", 2), ("Pad3", "3", 2), ("PadEnter", "Enter", 2, 2)],
    [("Pad0", "0", 4), ("PadPeriod", ".", 2)],
]
BLOCKS = [(MAIN, 0), (NAVIGATION, 31), (KEYPAD, 38)]  # first column of each block
GAP_COLUMNS = (30, 37)
# The narrowest a half key gets, and the grid's spacing: a key two halves wide keeps room
# for "Pause" or "PgDn", so shrinking the dialog never cuts a label (the template's
# default width leaves this much per half key at 1024x768).
HALF_KEY_MIN_WIDTH = 18
KEY_SPACING = 3
KEY_MIN_HEIGHT = 26


def key_indices(strings):
    prefixes = [strings[i] for i in PREFIX_IDS if i in strings]
    alone = {}
    for index in range(KEY_COUNT):
        name = strings.get(FIRST_KEY_NAME + index)
        if name is not None and not any(name.startswith(p) for p in prefixes):
            alone[name] = index
    return alone


def button(row, column, width, rows, name, label, tip, enabled):
    min_width = width * (HALF_KEY_MIN_WIDTH + KEY_SPACING) - KEY_SPACING
    enabled_xml = "" if enabled else '\n        <property name="enabled"><bool>false</bool></property>'
    return f"""      <item row="{row}" column="{column}" rowspan="{rows}" colspan="{width}">
       <widget class="QPushButton" name="{name}">
        <property name="text"><string>{escape(label)}</string></property>
        <property name="toolTip"><string>{escape(tip)}</string></property>
        <property name="accessibleName"><string>{escape(tip)}</string></property>
        <property name="focusPolicy"><enum>Qt::NoFocus</enum></property>
        <property name="autoDefault"><bool>false</bool></property>
        <property name="sizePolicy"><sizepolicy hsizetype="Ignored" vsizetype="Expanding"><horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy></property>
        <property name="minimumSize"><size><width>{min_width}</width><height>{KEY_MIN_HEIGHT}</height></size></property>{enabled_xml}
       </widget>
      </item>"""


def keyboard(strings):
    alone = key_indices(strings)
    placed = set()
    items = []
    placeholder = 0
    for rows, first_column in BLOCKS:
        for row, keys in enumerate(rows):
            column = first_column
            for key in keys:
                name, label, width = key[0], key[1], key[2]
                height = key[3] if len(key) > 3 else 1
                if name is None:
                    column += width
                    continue
                if name.startswith("~"):
                    placeholder += 1
                    items.append(button(row, column, width, height, f"modifier{placeholder}", label,
                                        f"{label} (a modifier: choose it above)", False))
                else:
                    if name not in alone:
                        raise SourceError(f"key {name!r} of the keyboard is not a key alone of the string table")
                    if name in placed:
                        raise SourceError(f"key {name!r} is twice on the keyboard")
                    placed.add(name)
                    items.append(button(row, column, width, height, f"id{FIRST_KEY_BUTTON + alone[name]}",
                                        label, name, True))
                column += width
    missing = sorted(set(alone) - placed)
    if missing:
        raise SourceError(f"keys of the string table missing from the keyboard: {missing}")
    for column in GAP_COLUMNS:
        items.append(f"""      <item row="0" column="{column}">
       <spacer name="gap{column}">
        <property name="orientation"><enum>Qt::Horizontal</enum></property>
        <property name="sizeType"><enum>QSizePolicy::Fixed</enum></property>
        <property name="sizeHint" stdset="0"><size><width>10</width><height>4</height></size></property>
       </spacer>
      </item>""")
    return "\n".join(items)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--template", required=True)
    parser.add_argument("--strings", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    try:
        strings, _ = read_strings(args.strings)
        with open(args.template, encoding="utf-8") as f:
            template = f.read()
        marker = "<!-- KEYBOARD -->"
        if marker not in template:
            raise SourceError(f"{args.template}: no {marker} line")
        document = template.replace(marker, keyboard(strings))
    except (SourceError, OSError) as error:
        print(f"make_key_dialog: {error}", file=sys.stderr)
        return 1
    with open(args.output, "w", encoding="utf-8") as out:
        out.write(document)
    return 0


if __name__ == "__main__":
    sys.exit(main())
