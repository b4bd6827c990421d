#!/usr/bin/env python3
"""No text a person sees on Linux names a Windows facility.

Reads every catalogue (.ts, the Russian table) and every table of user texts
in the programs' sources (groups of string literals of which one holds Chinese:
Phrase{zh, en}, tr(zh, en), tr(zh)), the assistant skill file and its note, and
fails on "Windows", ".exe", "PowerShell" or "Explorer" unless the README's line
of texts kept on Linux quotes the part that holds it.
"""

import pathlib
import re
import sys
import unittest
import xml.etree.ElementTree as ElementTree

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[3])
WORDS = re.compile(r"Windows|\.exe|PowerShell|Explorer")
SOURCE_FOLDERS = ["cli", "kill", "switches", "extract", "update", "launchers", "plugin-sdk", "capture"]
SKIPPED = {"build", ".deps", "node_modules", "tests"}
CJK = re.compile(r"[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]")
LITERAL = re.compile(r'R"(?P<delim>[^(]*)\((?P<raw>.*?)\)(?P=delim)"|"(?P<text>(?:[^"\\\n]|\\.)*)"', re.S)
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def allowed_snippets():
    """The quoted texts of the README item that lists what keeps those words."""
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    item = re.search(r"^- Texts that keep a Windows word on Linux:.*?(?=^\S|^- |\Z)", readme, re.S | re.M)
    return re.findall(r"“([^”]+)”", item.group(0)) if item else []


def catalogue_texts():
    for path in ROOT.rglob("*.ts"):
        if SKIPPED & set(path.relative_to(ROOT).parts):
            continue
        tree = ElementTree.parse(path)
        for message in tree.getroot().iter("message"):
            translation = message.find("translation")
            if translation is not None and translation.get("type") in ("obsolete", "vanished"):
                continue
            yield path, message.findtext("source") or ""
            if translation is not None:
                yield path, "".join(translation.itertext())
    for path in (ROOT / "scripts").rglob("*.tsv"):
        for line in path.read_text(encoding="utf-8").splitlines():
            for cell in line.split("\t"):
                yield path, cell


def literal_groups(code):
    """Runs of adjacent literals, grouped while only commas stand between them."""
    groups, group, run, last_end = [], [], [], None
    for match in LITERAL.finditer(code):
        between = code[last_end:match.start()] if last_end is not None else None
        text = match.group("raw") if match.group("raw") is not None else match.group("text")
        if between is not None and between.strip() == "":
            run.append(text)
        else:
            if run:
                group.append("".join(run))
            if between is None or between.strip() != ",":
                if group:
                    groups.append(group)
                group = []
            run = [text]
        last_end = match.end()
    if run:
        group.append("".join(run))
    if group:
        groups.append(group)
    return groups


def source_texts():
    for folder in SOURCE_FOLDERS:
        for path in (ROOT / folder).rglob("*"):
            if path.suffix not in (".cpp", ".h", ".in") or SKIPPED & set(path.relative_to(ROOT).parts):
                continue
            code = COMMENT.sub("", path.read_text(encoding="utf-8"))
            whole_file = path.name.startswith("skill_")
            for group in literal_groups(code):
                if whole_file or any(CJK.search(text) for text in group):
                    for text in group:
                        yield path, text
    skill = ROOT / "cli" / "skill" / "SKILL.md"
    if skill.exists():
        yield skill, skill.read_text(encoding="utf-8")


class LinuxWords(unittest.TestCase):
    def test_the_readme_lists_what_is_kept(self):
        self.assertTrue(allowed_snippets(), "README.md has no line of texts that keep a Windows word")

    def test_the_scan_sees_the_tables(self):
        # A scan that finds nothing cannot fail: the tables of every program are read.
        seen = {path.relative_to(ROOT).parts[0] for path, _ in source_texts()}
        for folder in ("cli", "kill", "switches", "capture"):
            self.assertIn(folder, seen)
        self.assertGreater(sum(1 for _ in catalogue_texts()), 1000)
        code = 'constexpr Phrase note{"受 Windows 保护", "protected "\n "by Windows"}; log("Windows %1", x);'
        self.assertEqual(literal_groups(code), [["受 Windows 保护", "protected by Windows"], ["Windows %1"]])

    def test_no_text_names_windows(self):
        allowed = allowed_snippets()
        found = []
        for path, text in list(catalogue_texts()) + list(source_texts()):
            rest = text
            for snippet in allowed:
                rest = rest.replace(snippet, "")
            if WORDS.search(rest):
                found.append(f"{path.relative_to(ROOT)}: {text[:160]!r}")
        self.assertEqual(found, [], "\n" + "\n".join(sorted(set(found))))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
