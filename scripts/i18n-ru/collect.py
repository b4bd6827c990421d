#!/usr/bin/env python3
"""Lists the distinct string literals with Chinese text in capture/ sources.

Prints one line per text: the text in C escape form, a tab, and its first place.
With a table given (--missing ru.tsv), prints only the texts the table lacks.
"""
import argparse
import pathlib
import re
import sys

HAN = re.compile(r"[\u4e00-\u9fff]")
# A C++ or QML literal; adjacent C++ literals are joined the way the compiler does.
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"|\'((?:[^\'\\\n]|\\.)*)\'')
JOIN = re.compile(r'"\s*(?://[^\n]*\n\s*)*"')


def literals(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    qml = path.suffix == ".qml"
    if not qml:
        text = JOIN.sub("", text)
    for match in LITERAL.finditer(text):
        body = match.group(1) if match.group(1) is not None else match.group(2)
        if match.group(2) is not None and not qml:
            continue
        if body is not None and HAN.search(body):
            line = text.count("\n", 0, match.start()) + 1
            yield body, f"{path}:{line}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default="capture")
    parser.add_argument("--missing")
    args = parser.parse_args()
    known = set()
    if args.missing:
        for row in pathlib.Path(args.missing).read_text(encoding="utf-8").splitlines():
            if row and not row.startswith("#"):
                known.add(row.split("\t")[0])
    seen = {}
    for path in sorted(pathlib.Path(args.root).rglob("*")):
        if path.suffix in (".cpp", ".h", ".qml", ".js"):
            for body, where in literals(path):
                seen.setdefault(body, where)
    for body, where in seen.items():
        if body not in known:
            sys.stdout.write(f"{body}\t{where}\n")


main()
