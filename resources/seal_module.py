#!/usr/bin/env python3
"""Seals a module built by this system: writes into its seal note (name "Quarvel", type
0x5153, 8 bytes) the 64-bit FNV-1a digest of the whole file, the seal itself taken as
zero. The loader refuses a module whose bytes no longer match (platform/system/elf_check.cpp
computes the same), so the file must not be changed (stripped, say) after this step.

Usage: seal_module.py FILE
"""

import struct
import sys

NOTE_NAME = b"Quarvel\0"
NOTE_TYPE = 0x5153
PT_NOTE = 4


def fnv1a(digest, data):
    for byte in data:
        digest ^= byte
        digest = (digest * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return digest


def seal(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if data[:4] != b"\x7fELF":
        raise ValueError("not an ELF file")
    wide = data[4] == 2
    order = "<" if data[5] == 1 else ">"
    if wide:
        phoff = struct.unpack_from(order + "Q", data, 0x20)[0]
        phentsize, phnum = struct.unpack_from(order + "HH", data, 0x36)
        phdr = order + "IIQQQQQQ"
    else:
        phoff = struct.unpack_from(order + "I", data, 0x1C)[0]
        phentsize, phnum = struct.unpack_from(order + "HH", data, 0x2A)
        phdr = order + "IIIIIIII"
    segments = []
    for i in range(phnum):
        fields = struct.unpack_from(phdr, data, phoff + i * phentsize)
        if wide:
            ptype, _, offset, _, _, filesz, _, _ = fields
        else:
            ptype, offset, _, _, filesz, _, _, _ = fields
        segments.append((ptype, offset, filesz))

    seal_at = None
    for ptype, offset, filesz in segments:
        at, end = offset, offset + filesz
        while ptype == PT_NOTE and end - at >= 12:
            namesz, descsz, ntype = struct.unpack_from(order + "III", data, at)
            name = at + 12
            desc = name + ((namesz + 3) & ~3)
            if (ntype, namesz, descsz) == (NOTE_TYPE, len(NOTE_NAME), 8) and \
                    data[name:name + namesz] == NOTE_NAME:
                seal_at = desc
                break
            at = desc + ((descsz + 3) & ~3)
    if seal_at is None:
        raise ValueError("no seal note")

    copy = bytearray(data)
    copy[seal_at:seal_at + 8] = bytes(8)
    digest = fnv1a(0xcbf29ce484222325, copy)
    data[seal_at:seal_at + 8] = struct.pack("<Q", digest)
    with open(path, "r+b") as f:
        f.seek(seal_at)
        f.write(data[seal_at:seal_at + 8])


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        seal(sys.argv[1])
    except (OSError, ValueError, struct.error) as error:
        print(f"seal_module: {sys.argv[1]}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
