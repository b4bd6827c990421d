#!/usr/bin/env python3
"""No text a person sees on Linux names a Windows facility.

Reads every catalogue (.ts, the Russian table) and every table of user texts
in the programs' sources (groups of string literals of which one holds Chinese:
Phrase{zh, en}, tr(zh, en), tr(zh)), the assistant skill file and its note, and
fails on "Windows", ".exe", ".dll", "PowerShell", the file manager's Windows name
in English, Chinese or Russian (Explorer, 资源管理器, Проводник), a drive letter
("C:\\", "D:/") or the words for one (盘符, "drive letter", "буква диска"), or a
path written with backslashes (".\\dist\\a.zip", "docs\\plan.docx"), which a
Linux shell takes as escapes, unless the README's line of texts kept on Linux
quotes the part that holds it. Texts are read as the person sees them: the C
escapes of the sources and of the Russian table undone.
"""

import pathlib
import re
import shutil
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[3])
WORDS = re.compile(
    r"Windows|(?i:\.exe|\.dll)\b|PowerShell|Explorer|资源管理器|[Пп]роводник|(?<![A-Za-z])[A-Z]:[\\/]|盘符"
    r"|(?i:drive letter|with the drive|букв\w* диска)"
    # A backslash path: a relative start (.\ ..\ ~\), two separators, or a file with its extension.
    r"|(?<![\w\\])(?:\.{1,2}|~)\\\w|\w\\[\w.-]+\\\w|\w\\[\w-]+\.[A-Za-z]\w{0,4}\b"
)
C_ESCAPE = re.compile(r"\\(.)", re.S)
SOURCE_FOLDERS = ["cli", "kill", "switches", "extract", "update", "launchers", "plugin-sdk", "capture"]
SKIPPED = {"build", ".deps", "node_modules", "tests"}
CJK = re.compile(r"[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]")
LITERAL = re.compile(r'R"(?P<delim>[^(]*)\((?P<raw>.*?)\)(?P=delim)"|"(?P<text>(?:[^"\\\n]|\\.)*)"', re.S)
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def allowed_snippets(root=ROOT):
    """The quoted texts of the README item that lists what keeps those words."""
    readme = (root / "README.md").read_text(encoding="utf-8")
    item = re.search(r"^- Texts that keep a Windows word on Linux:.*?(?=^\S|^- |\Z)", readme, re.S | re.M)
    return re.findall(r"“([^”]+)”", item.group(0)) if item else []


def catalogue_texts(root=ROOT):
    for path in root.rglob("*.ts"):
        if SKIPPED & set(path.relative_to(root).parts):
            continue
        tree = ElementTree.parse(path)
        for message in tree.getroot().iter("message"):
            translation = message.find("translation")
            if translation is not None and translation.get("type") in ("obsolete", "vanished"):
                continue
            yield path, message.findtext("source") or ""
            if translation is not None:
                yield path, "".join(translation.itertext())
    for path in (root / "scripts").rglob("*.tsv"):
        for line in path.read_text(encoding="utf-8").splitlines():
            for cell in line.split("\t"):
                yield path, unescaped(cell)


def unescaped(text):
    """A C literal's text as it reads once compiled: \\n a line break, \\\\ one backslash."""
    return C_ESCAPE.sub(lambda m: {"n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)), text)


def literal_groups(code):
    """Runs of adjacent literals, grouped while only commas stand between them."""
    groups, group, run, last_end = [], [], [], None
    for match in LITERAL.finditer(code):
        between = code[last_end:match.start()] if last_end is not None else None
        text = match.group("raw") if match.group("raw") is not None else unescaped(match.group("text"))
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


def source_texts(root=ROOT):
    for folder in SOURCE_FOLDERS:
        for path in (root / folder).rglob("*"):
            if path.suffix not in (".cpp", ".h", ".in") or SKIPPED & set(path.relative_to(root).parts):
                continue
            code = COMMENT.sub("", path.read_text(encoding="utf-8"))
            whole_file = path.name.startswith("skill_")
            for group in literal_groups(code):
                if whole_file or any(CJK.search(text) for text in group):
                    for text in group:
                        yield path, text
    skill = root / "cli" / "skill" / "SKILL.md"
    if skill.exists():
        yield skill, skill.read_text(encoding="utf-8")


def windows_words(root=ROOT):
    """The texts that name a Windows facility, each as "path: text"."""
    allowed = allowed_snippets(root)
    found = []
    for path, text in list(catalogue_texts(root)) + list(source_texts(root)):
        rest = text
        for snippet in allowed:
            rest = rest.replace(snippet, "")
        if WORDS.search(rest):
            found.append(f"{path.relative_to(root)}: {text[:160]!r}")
    return sorted(set(found))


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
        self.assertEqual(literal_groups(r'tr("一\n二", "a \\ b \"c\"")'), [["一\n二", 'a \\ b "c"']])

    def test_planted_words_are_found(self):
        planted = [
            "资源管理器里右键图片也有这一项",
            "а также в контекстном меню в проводнике",
            "Проводник",
            "完整路径（含盘符）",
            "the full path (with the drive)",
            "保存到 D:/截图",
            "C:\\\\Users\\\\me",
            "Qt6Core.dll 缺失",
            "没有 QuilletCaptureApp.DLL",
            "Explorer",
            "qx plugin install .\\\\dist\\\\me.hello-1.0.0.qxplugin",
            "打开 docs\\\\plan.docx",
            "在 项目\\\\报告\\\\2024 里",
            "..\\\\上一级",
        ]
        harmless = ["%1:%2", "时间 12:30", "比例 16:9", "http://example.com 链接", "“Windows only”", "点击 URL:/x",
                    "换行写成 \\\\n", "regex:[A-Z]\\\\d+", "invoice-\\\\d{4}", "第一行\\n第二行", "~/Docs/plan.docx"]
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            shutil.copy(ROOT / "README.md", root / "README.md")
            (root / "capture").mkdir()
            # Each as the other half of a Chinese and English pair, so the scan reads it.
            lines = [f'Phrase{{"文字", "{text}"}};' for text in planted + harmless]
            (root / "capture" / "planted.cpp").write_text("\n".join(lines), encoding="utf-8")
            found = windows_words(root)
        self.assertEqual(found, sorted(f"capture/planted.cpp: {unescaped(text)!r}" for text in planted))

    def test_no_text_names_windows(self):
        found = windows_words()
        self.assertEqual(found, [], "\n" + "\n".join(found))

if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
