#!/usr/bin/env python3
"""No include of the capture library runs back up, and no library link either.

The README's table of the capture library gives every folder of capture/ a
layer, the lowest first, and every file directly in capture/ one too. A file
may include its own folder and folders of lower layers only: an include of a
folder of the same layer or a higher one fails, and so does a folder or a file
the table leaves out, so that a new folder has to take its place first. The
static library a folder builds links the libraries of lower folders only.
"""

import pathlib
import re
import sys
import tempfile
import unittest

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*["<](capture/([^/">]+)/[^">]*)[">]', re.M)
TABLE = re.compile(r"^### The capture library\n(?P<body>.*?)(?=^#|\Z)", re.M | re.S)
ROW = re.compile(r"^\|\s*(\d+)\s*\|\s*`([^`]+)`\s*\|", re.M)
LIBRARY = re.compile(r"\badd_library\(\s*([\w-]+)")
LINKS = re.compile(r"\btarget_link_libraries\(\s*([\w-]+)([^)]*)\)")
SOURCES = (".h", ".cpp")


def layers(readme):
    """{name: layer} of the README's table; a folder's name ends in "/"."""
    table = TABLE.search(readme)
    return {name: int(layer) for layer, name in ROW.findall(table.group("body"))} if table else {}


def owner(path):
    """The table's name for a source file under capture/: its folder, or the file itself."""
    return path.parts[0] + "/" if len(path.parts) > 1 else path.name


def problems(root):
    """One line per include that runs sideways or back up, and per source the table leaves out."""
    ranks = layers((root / "README.md").read_text(encoding="utf-8"))
    if not ranks:
        return ["README.md: no table under \"### The capture library\""]
    capture = root / "capture"
    found = []
    for path in sorted(p for p in capture.rglob("*") if p.suffix in SOURCES and p.is_file()):
        relative = path.relative_to(capture)
        home = owner(relative)
        if home not in ranks:
            found.append(f"capture/{relative}: {home} has no layer in the README's table")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = match.group(2) + "/"
            line = text.count("\n", 0, match.start()) + 1
            where = f"capture/{relative}:{line} includes {match.group(1)}"
            if target == home:
                continue
            if target not in ranks:
                found.append(f"{where}: {target} has no layer in the README's table")
            elif ranks[target] >= ranks[home]:
                found.append(
                    f"{where}: {target} (layer {ranks[target]}) is not below {home} (layer {ranks[home]})")
    return found + link_problems(capture, ranks)


def link_problems(capture, ranks):
    """One line per link of a folder's library to a library of its own layer or above."""
    scripts = sorted(p for p in capture.rglob("CMakeLists.txt") if len(p.relative_to(capture).parts) > 1)
    folder_of = {}
    for script in scripts:
        for name in LIBRARY.findall(script.read_text(encoding="utf-8")):
            folder_of[name] = owner(script.relative_to(capture))
    found = []
    for script in scripts:
        home = owner(script.relative_to(capture))
        for name, linked in LINKS.findall(script.read_text(encoding="utf-8")):
            for other in linked.split():
                target = folder_of.get(other)
                if target in (None, home) or home not in ranks or target not in ranks:
                    continue
                if ranks[target] >= ranks[home]:
                    found.append(f"capture/{script.relative_to(capture)}: {name} links {other}: "
                                 f"{target} (layer {ranks[target]}) is not below {home} (layer {ranks[home]})")
    return found


class CaptureLayers(unittest.TestCase):
    def test_no_include_or_link_of_the_capture_library_runs_sideways_or_back_up(self):
        found = problems(ROOT)
        self.assertEqual(found, [], "\n" + "\n".join(found))


class TheCheckItself(unittest.TestCase):
    """The check against a small tree: it must be able to fail."""

    README = """# x

### The capture library

| layer | folder | what it holds |
|---|---|---|
| 1 | `base/` | records |
| 2 | `left/` | one part |
| 2 | `right/` | another part |
| 3 | `top/` | the controller |
| 4 | `entry.cpp` | the entry points |

## Next
| 1 | `ignored/` | a table further on |
"""

    def problems_with(self, files):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            (root / "README.md").write_text(self.README, encoding="utf-8")
            for name, text in files.items():
                (root / "capture" / name).parent.mkdir(parents=True, exist_ok=True)
                (root / "capture" / name).write_text(text, encoding="utf-8")
            return problems(root)

    def test_includes_of_the_own_folder_and_lower_layers_pass(self):
        self.assertEqual(self.problems_with({
            "base/a.h": "#pragma once\n",
            "left/b.cpp": '#include "capture/left/b.h"\n#include "capture/base/a.h"\n',
            "top/c.cpp": '#include "capture/left/b.h"\n  #  include <capture/right/d.h>\n',
            "entry.cpp": '#include "capture/top/c.h"\n#include "qx/platform/files.h"\n',
        }), [])

    def test_an_include_sideways_or_back_up_fails_with_its_place(self):
        found = self.problems_with({
            "left/b.cpp": '// one\n#include "capture/right/d.h"\n',
            "base/a.h": '#include "capture/top/c.h"\n',
        })
        self.assertEqual(len(found), 2, found)
        self.assertIn("capture/base/a.h:1 includes capture/top/c.h: top/ (layer 3) is not below base/ (layer 1)", found)
        self.assertIn("capture/left/b.cpp:2", found[1])

    def test_a_link_sideways_or_back_up_fails(self):
        found = self.problems_with({
            "base/CMakeLists.txt": "add_library(base_lib STATIC a.cpp)\n",
            "left/CMakeLists.txt": "add_library(left_lib STATIC b.cpp)\ntarget_link_libraries(left_lib PUBLIC base_lib\n"
                                   "  Qt6::Gui right_lib)\n",
            "right/CMakeLists.txt": "add_library(right_lib STATIC d.cpp)\ntarget_link_libraries(right_lib PUBLIC base_lib)\n",
        })
        self.assertEqual(found, ["capture/left/CMakeLists.txt: left_lib links right_lib: "
                                 "right/ (layer 2) is not below left/ (layer 2)"])

    def test_a_folder_or_file_the_table_leaves_out_fails(self):
        found = self.problems_with({
            "ignored/e.cpp": "",
            "top/c.cpp": '#include "capture/new/f.h"\n',
            "main.cpp": "",
        })
        self.assertEqual(len(found), 3, found)
        self.assertTrue(all("has no layer in the README's table" in line for line in found), found)

    def test_a_readme_without_the_table_fails(self):
        self.README = "# x\n"
        self.assertEqual(len(self.problems_with({"base/a.h": ""})), 1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
