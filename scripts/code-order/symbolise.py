#!/usr/bin/env python3
"""Turns the recorder's files (first_entry.c) into a symbol ordering file.

symbolise.py LIBRARY RECORD_DIR [NORMAL_LIBRARY]

LIBRARY is the instrumented library the records come from. The functions come
out in the order they first ran: the earliest started process first, then the
functions only the others ran. A function's compiler clones (.constprop,
.isra, .part) and its thunks follow it, as they are named in LIBRARY and in
NORMAL_LIBRARY (an uninstrumented build, which makes other clones); cold parts
(.cold) are left to the cold range. With NORMAL_LIBRARY, only the names it
defines are written: most of the others are inline functions that the
instrumented build alone keeps out of line.
"""
import pathlib
import re
import struct
import subprocess
import sys

CLONE = re.compile(r"^(.*?)\.(?:constprop|isra|part)\.\d+(?:\.(?:constprop|isra|part)\.\d+)*$")
THUNK = re.compile(r"^_ZT(?:hn?\d+_|vn?\d+_n?\d+_)(.*)$")


def text_symbols(library):
    """Address -> names of the functions defined in the library."""
    out = subprocess.run(["nm", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    by_address = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTwWiI":
            by_address.setdefault(int(parts[0], 16), []).append(parts[2])
    return by_address


def clones_by_origin(by_address):
    clones = {}
    for names in by_address.values():
        for name in names:
            m = CLONE.match(name)
            if m:
                clones.setdefault(m.group(1), []).append(name)
            m = THUNK.match(name)
            if m:
                clones.setdefault("_Z" + m.group(1), []).append(name)
    return clones


def recorded_offsets(record_dir):
    runs = []
    for path in pathlib.Path(record_dir).glob("order.*"):
        data = path.read_bytes()
        if len(data) < 16:
            continue
        started, count = struct.unpack_from("<QQ", data)
        count = min(count, len(data) // 8 - 2)
        offsets = [o for o in struct.unpack_from("<%dQ" % count, data, 16) if o]
        runs.append((started, offsets))
    return [offsets for _, offsets in sorted(runs)]


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    by_address = text_symbols(sys.argv[1])
    clones = clones_by_origin(by_address)
    defined = None
    if len(sys.argv) == 4:
        normal = text_symbols(sys.argv[3])
        for origin, names in clones_by_origin(normal).items():
            clones.setdefault(origin, []).extend(names)
        defined = {name for names in normal.values() for name in names}
    runs = recorded_offsets(sys.argv[2])
    if not runs:
        sys.exit("no records in " + sys.argv[2])
    written = set()
    unknown = 0
    for offsets in runs:
        for offset in offsets:
            names = by_address.get(offset)
            if not names:
                unknown += 1
                continue
            for name in names:
                for each in [name] + sorted(set(clones.get(name, []))):
                    if each not in written and (defined is None or each in defined):
                        written.add(each)
                        print(each)
    print("%d functions, %d offsets without a symbol" % (len(written), unknown), file=sys.stderr)


if __name__ == "__main__":
    main()
