#!/usr/bin/env python3
"""Checks fill.py on a small catalogue: python3 scripts/i18n-ru/fill_test.py"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

FILL = pathlib.Path(__file__).with_name("fill.py")

CATALOGUE = """<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="zh_CN">
<context>
    <name>A</name>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <comment>pin history</comment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n 张</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>“%1” &amp; &lt;b&gt;</source>
        <translation>старое</translation>
    </message>
    <message>
        <source>旧</source>
        <translation type="vanished">прежнее</translation>
    </message>
</context>
<context>
    <name>B</name>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
"""

TABLE = (
    "# comment\n"
    "关闭\tЗакрыть\n"
    "pin history\t关闭\tВыкл.\n"
    "B\t关闭\tЗакрыть окно\n"
    "%n 张\t%n снимок||%n снимка||%n снимков\n"
    "“%1” & <b>\t«%1» и <b>\n"
    "旧\tнеактуальное\n"
)


def run(table, catalogue, *extra):
    with tempfile.TemporaryDirectory() as folder:
        table_path = pathlib.Path(folder, "ru.tsv")
        catalogue_path = pathlib.Path(folder, "capture_ru.ts")
        table_path.write_text(table, encoding="utf-8")
        catalogue_path.write_text(catalogue, encoding="utf-8")
        done = subprocess.run(
            [sys.executable, str(FILL), str(table_path), str(catalogue_path), *extra], capture_output=True, text=True
        )
        return done, catalogue_path.read_text(encoding="utf-8")


class Fill(unittest.TestCase):
    def test_translations_are_chosen_by_comment_context_and_source(self):
        done, filled = run(TABLE, CATALOGUE)
        self.assertEqual(done.returncode, 1, done.stderr)  # "新" has no row
        self.assertIn("unfinished: B: '新'", done.stderr)
        for expected in (
            "<source>关闭</source>\n        <translation>Закрыть</translation>",
            "<comment>pin history</comment>\n        <translation>Выкл.</translation>",
            "<source>关闭</source>\n        <translation>Закрыть окно</translation>",
            "<numerusform>%n снимок</numerusform>\n            <numerusform>%n снимка</numerusform>\n"
            "            <numerusform>%n снимков</numerusform>",
            "<translation>«%1» и &lt;b&gt;</translation>",
            '<translation type="vanished">прежнее</translation>',
            '<source>新</source>\n        <translation type="unfinished"></translation>',
        ):
            self.assertIn(expected, filled)

    def test_a_disambiguation_row_wins_over_the_context_row(self):
        table = TABLE + "A\t关闭\tЗакрыть здесь\n"
        done, filled = run(table, CATALOGUE)
        self.assertIn("<source>关闭</source>\n        <translation>Закрыть здесь</translation>", filled)
        self.assertIn("<comment>pin history</comment>\n        <translation>Выкл.</translation>", filled)

    def test_a_complete_table_leaves_nothing_unfinished_and_check_writes_nothing(self):
        table = TABLE + "新\tНовое\n"
        done, filled = run(table, CATALOGUE)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertNotIn('type="unfinished"', filled)
        checked, untouched = run(TABLE, CATALOGUE, "--check")
        self.assertEqual(checked.returncode, 1)
        self.assertEqual(untouched, CATALOGUE)

    def test_rows_that_cannot_stand_for_their_source_are_refused(self):
        cases = {
            "a placeholder lost": ("截图 %1\tСнимок\n", "placeholders differ"),
            "a placeholder renumbered": ("%1 / %2\t%1 / %3\n", "placeholders differ"),
            "a line break lost": ("一\\n二\tодин два\n", "line breaks differ"),
            "a plural form without its %n": ("%n 张\t%n снимок||снимка||%n снимков\n", "placeholders differ"),
            "a broken row": ("只有一格\n", "expected two or three"),
        }
        for name, (row, reason) in cases.items():
            with self.subTest(name):
                done, filled = run(row, CATALOGUE)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(reason, done.stderr)
                self.assertEqual(filled, CATALOGUE)

    def test_a_wrong_number_of_plural_forms_is_refused(self):
        done, filled = run("%n 张\t%n снимок||%n снимков\n", CATALOGUE)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("2 plural forms given, the catalogue's language has 3", done.stderr)
        self.assertEqual(filled, CATALOGUE)


if __name__ == "__main__":
    unittest.main()
