#!/usr/bin/env python3
"""The plug-in library is laid out by its code order file.

code_order_test.py LIBRARY ORDER_FILE

Within each code section, the functions the order file lists lie first and in
its order, before every function it leaves out: a linker that ignored the file,
or code compiled without a section for each function, fails.
"""

import re
import subprocess
import sys
import unittest

LIBRARY, ORDER = sys.argv[1], sys.argv[2]
THUNK = re.compile(r"^_ZT[hv]")
SECTION = re.compile(r"^\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)\s.*AX", re.M)


def code_sections():
    out = subprocess.run(["readelf", "-SW", LIBRARY], check=True, capture_output=True, text=True).stdout
    return [(name, int(start, 16), int(start, 16) + int(size, 16)) for name, start, size in SECTION.findall(out)]


def functions():
    """(address, name) of the library's functions of a non-zero size, but for
    thunks, which the compiler puts in their function's section before it."""
    out = subprocess.run(["nm", "-S", "--defined-only", LIBRARY], check=True, capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[2] in "tTwW" and int(parts[1], 16) > 0 and not THUNK.match(parts[3]):
            found.append((int(parts[0], 16), parts[3]))
    return found


class CodeOrder(unittest.TestCase):
    def test_listed_functions_come_first_in_order(self):
        rank = {}
        with open(ORDER) as order:
            for line in order:
                rank.setdefault(line.strip(), len(rank))
        everything = functions()
        listed_here = 0
        for section, start, end in code_sections():
            inside = sorted((address, name) for address, name in everything if start <= address < end)
            # The same name may stand for several local functions; the first
            # of each address counts, aliases share it.
            by_address = {}
            for address, name in inside:
                by_address.setdefault(address, []).append(name)
            seen_unlisted = None
            last_rank = -1
            for address in sorted(by_address):
                ranks = [rank[name] for name in by_address[address] if name in rank]
                if not ranks:
                    seen_unlisted = seen_unlisted or by_address[address][0]
                    continue
                listed_here += 1
                self.assertIsNone(seen_unlisted, f"{by_address[address][0]} in {section} lies after {seen_unlisted}")
                self.assertGreaterEqual(max(ranks), last_rank, f"{by_address[address][0]} in {section} is out of order")
                last_rank = max(last_rank, min(ranks))
        self.assertGreater(listed_here, len(rank) // 2, "most listed functions are in the library")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
