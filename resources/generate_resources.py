#!/usr/bin/env python3
"""Turns the resource sources into the C++ data of libqvres.so.

Usage: generate_resources.py --output FILE [--strings FILE [--without-key-names]]
                             [--blob TYPE:ID:FILE ...]

The string table is checked first: a broken rule fails the build with a message naming
the file, the line and the rule, so a bad key name never reaches a user.
"""

import argparse
import re
import sys
import xml.etree.ElementTree as ElementTree

# Resource types, as resources/qvres.h numbers them.
TYPES = {
    "string": 1, "dialog": 2, "menu": 3, "accel": 4, "helptable": 5,
    "helppanel": 6, "bitmap": 7, "icon": 8, "pointer": 9,
}
STRING_TYPE = TYPES["string"]

KEY_NAME_FIRST = 6000
KEY_COUNT = 446
KEY_NAME_MAX = 20  # so that a /Display listing, which pads names to 20, reads back
KEY_NAME_CHARS = re.compile(r"[A-Za-z0-9+\-_=]+")
MODIFIER_PREFIX_IDS = (4007, 4008, 4009, 4010)  # Alt, Ctrl, Shift, Ctrl and Shift
# Keys that the table holds only with a modifier: SysRq is Alt with Print Screen.
ONLY_WITH_MODIFIER = {"SysRq"}
# Strings that callers load into 84-byte buffers must fit 83 bytes.
SHORT_STRING_IDS = {4001, 4007, 4008, 4009, 4010, 4011, 4013, 4016, 4021, 4022} | set(range(5012, 5044))
SHORT_STRING_MAX = 83

LINE = re.compile(r'^\s*(\d+)\s+"((?:[^"\\]|\\.)*)"\s*$')
ESCAPES = {'"': '"', "\\": "\\", "n": "\n"}


class SourceError(Exception):
    pass


def unescape(text, where):
    out = []
    chars = iter(text)
    for c in chars:
        if c != "\\":
            out.append(c)
            continue
        e = next(chars, "")
        if e not in ESCAPES:
            raise SourceError(f"{where}: unknown escape \\{e}")
        out.append(ESCAPES[e])
    return "".join(out)


def read_strings(path):
    strings = {}
    lines = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            where = f"{path}:{number}"
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            m = LINE.match(line)
            if not m:
                raise SourceError(f'{where}: expected <id> "<text>"')
            sid = int(m.group(1))
            if sid >= 2**32:
                raise SourceError(f"{where}: id {sid} does not fit 32 bits")
            if sid in strings:
                raise SourceError(f"{where}: id {sid} already defined on line {lines[sid]}")
            strings[sid] = unescape(m.group(2), where)
            lines[sid] = number
    return strings, lines


def check_strings(path, strings, lines):
    def fail(sid, rule):
        raise SourceError(f"{path}:{lines[sid]}: string {sid}: {rule}")

    for sid in sorted(SHORT_STRING_IDS & strings.keys()):
        if len(strings[sid].encode("utf-8")) > SHORT_STRING_MAX:
            fail(sid, f"longer than {SHORT_STRING_MAX} bytes")

    missing = [i for i in MODIFIER_PREFIX_IDS if i not in strings]
    if missing:
        raise SourceError(f"{path}: modifier prefix strings missing: {missing}")
    # Longest first, so that "Ctrl+Shift+" is not taken for "Ctrl+".
    prefixes = sorted((strings[i] for i in MODIFIER_PREFIX_IDS), key=len, reverse=True)

    names = {}
    for index in range(KEY_COUNT):
        sid = KEY_NAME_FIRST + index
        if sid not in strings:
            raise SourceError(f"{path}: key name {sid} (key index {index}) missing")
        name = strings[sid]
        if not KEY_NAME_CHARS.fullmatch(name):
            fail(sid, f"key name {name!r} may hold only ASCII letters, digits and + - _ =")
        if len(name) > KEY_NAME_MAX:
            fail(sid, f"key name {name!r} is longer than {KEY_NAME_MAX} characters")
        if name in names:
            fail(sid, f"key name {name!r} is also string {names[name]}")
        names[name] = sid

    for name, sid in names.items():
        prefix = next((p for p in prefixes if name.startswith(p)), None)
        if prefix is None:
            continue
        rest = name[len(prefix):]
        if rest in ONLY_WITH_MODIFIER:
            continue
        base = names.get(rest)
        if base is None or any(rest.startswith(p) for p in prefixes):
            fail(sid, f"key name {name!r} is not {prefix!r} followed by the name of a key alone")


CONTROL_NAME = re.compile(r"^id([0-9]+)$")


def check_dialog(path, payload):
    """A dialog template must be a Qt Designer document with a QDialog at its root whose
    controls (widgets named id<number>) are unique."""
    try:
        root = ElementTree.fromstring(payload)
    except ElementTree.ParseError as error:
        raise SourceError(f"{path}: not a well-formed dialog template: {error}")
    top = root.find("widget")
    if root.tag != "ui" or top is None or top.get("class") != "QDialog":
        raise SourceError(f"{path}: a dialog template is a <ui> document with a QDialog at its root")
    seen = set()
    for widget in top.iter("widget"):
        m = CONTROL_NAME.match(widget.get("name", ""))
        if not m:
            continue
        if not 0 < int(m.group(1)) <= 0xFFFF:
            raise SourceError(f"{path}: control id {m.group(1)} is not between 1 and 65535")
        if m.group(1) in seen:
            raise SourceError(f"{path}: control id {m.group(1)} appears twice")
        seen.add(m.group(1))


def parse_blob(spec):
    try:
        kind, sid, path = spec.split(":", 2)
        return TYPES[kind], int(sid), path
    except (ValueError, KeyError):
        raise SourceError(f"--blob {spec!r}: expected TYPE:ID:FILE with TYPE one of "
                          + ", ".join(TYPES))


def emit(entries, out):
    data = bytearray()
    rows = []
    for rtype, rid, payload in sorted(entries, key=lambda e: (e[0], e[1])):
        rows.append(f"    {{{rtype}u, {rid}u, {len(data)}u, {len(payload)}u}},")
        data += payload + b"\0"  # every resource ends in a NUL that its size leaves out
    hexes = [f"0x{b:02x}," for b in data]
    body = "\n".join("    " + " ".join(hexes[i:i + 16]) for i in range(0, len(hexes), 16))
    out.write("// Generated by resources/generate_resources.py from the resource sources.\n")
    out.write("// Do not edit: change the sources and rebuild.\n")
    out.write('#include "resources/resource_table.h"\n\n')
    out.write("namespace quarvel::resources {\n\n")
    out.write("const ResourceEntry kResourceEntries[] = {\n" + "\n".join(rows) + "\n};\n")
    out.write(f"const std::size_t kResourceEntryCount = {len(rows)};\n\n")
    out.write("const unsigned char kResourceBytes[] = {\n" + body + "\n};\n\n")
    out.write("}  // namespace quarvel::resources\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("--strings")
    parser.add_argument("--blob", action="append", default=[])
    # For modules other than QVRES (test modules): no key names, so none of their rules.
    parser.add_argument("--without-key-names", action="store_true")
    args = parser.parse_args()
    try:
        entries = []
        seen = set()
        if args.strings:
            strings, lines = read_strings(args.strings)
            if not args.without_key_names:
                check_strings(args.strings, strings, lines)
            for sid, text in strings.items():
                entries.append((STRING_TYPE, sid, text.encode("utf-8")))
                seen.add((STRING_TYPE, sid))
        for spec in args.blob:
            rtype, rid, path = parse_blob(spec)
            if (rtype, rid) in seen:
                raise SourceError(f"--blob {spec!r}: resource defined twice")
            seen.add((rtype, rid))
            with open(path, "rb") as f:
                payload = f.read()
            if rtype == TYPES["dialog"]:
                check_dialog(path, payload)
            entries.append((rtype, rid, payload))
    except (SourceError, OSError, UnicodeDecodeError) as error:
        print(f"generate_resources: {error}", file=sys.stderr)
        return 1
    with open(args.output, "w", encoding="ascii") as out:
        emit(entries, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
