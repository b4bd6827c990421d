"""The install step's layout of a reading model takes the preparing tool's
word on what the processor takes, never the extensions its target names: the
8-bit form is optimized exactly where the tool says the runtime's 8-bit
products are exact, and the optimized files record the target alone.

usage: lay_out_recognition_test.py SOURCE_DIR DEPS_DIR PREPARE_TOOL FIXTURE_DIR
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

SOURCE, DEPS, TOOL, FIXTURE = (sys.argv.pop(1) for _ in range(4))
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
import lay_out_recognition as layout  # noqa: E402


class ReadingModelLayout(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        os.chmod(self.folder, 0o755)
        os.makedirs(os.path.join(self.folder, "ocr"), mode=0o755)
        runtime = os.path.join(self.folder, "libonnxruntime.so.1")
        shutil.copyfile(os.path.join(DEPS, layout.RUNTIME), runtime)
        os.chmod(runtime, 0o644)
        self.target = layout.processor(TOOL, self.folder).target
        # A stand-in reading model of the recognition fixture: one convolution
        # large enough to be quantized.
        self.model = os.path.join(self.folder, "ocr", "reader.onnx")
        shutil.copyfile(os.path.join(FIXTURE, "models", "reader_abc.onnx"), self.model)

    def answering(self, answer):
        """The preparing tool, but for its --target answer."""
        path = os.path.join(self.folder, "tool")
        with open(path, "w", encoding="utf-8") as script:
            script.write('#!/bin/sh\nif [ "$1" = --target ]; then printf "%%s" "%s"; exit 0; fi\nexec "%s" "$@"\n'
                         % (answer, TOOL))
        os.chmod(path, stat.S_IRWXU)
        return path

    def test_the_eight_bit_form_is_optimized_where_the_tool_says_its_products_are_exact(self):
        vnni = " avx512f avx512bw avx512dq avx512vl avxvnni avx512vnni"
        cases = [
            # VNNI named, but not taken by the runtime (a virtual machine's mask).
            ("VNNI named, products inexact", self.target + vnni, layout.INEXACT, False),
            ("no VNNI named, products exact", self.target, layout.EXACT, True),
            ("no VNNI, products inexact", self.target, layout.INEXACT, False),
        ]
        for what, target, products, optimized in cases:
            with self.subTest(what):
                layout.prepare(self.folder, self.model, self.answering(target + "\n" + products + "\n"), True)
                stem = self.model[: -len(".onnx")]
                self.assertTrue(os.path.exists(stem + ".8bit.onnx"))
                self.assertEqual(os.path.exists(stem + ".8bit.optimized.ort"), optimized)
                for path in (stem + ".optimized.ort", stem + ".8bit.optimized.ort")[: 1 + optimized]:
                    with open(path, "rb") as f:
                        made = f.read()
                    self.assertIn(target.encode(), made)
                    self.assertNotIn(b"8-bit products", made)

    def test_an_answer_that_is_not_a_target_and_a_products_line_stops_the_layout(self):
        for answer in (self.target + "\n", self.target + "\n8-bit products maybe\n", ""):
            with self.subTest(answer=answer):
                with self.assertRaises(ValueError):
                    layout.prepare(self.folder, self.model, self.answering(answer), True)


class BuildStep(unittest.TestCase):
    """--when-stale lays the files out when they are not current, and only then."""

    def test_a_layout_is_made_again_only_when_not_current(self):
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        folder, whole = os.path.join(work, "bin"), os.path.join(work, "whole")
        step = [sys.executable, os.path.join(SOURCE, "scripts/lay_out_recognition.py"), "--when-stale", DEPS, folder,
                TOOL]
        self.assertIn("laying out", subprocess.run(step, check=True, capture_output=True, text=True).stdout)
        record = os.path.join(folder, "ocr", layout.RECORD)
        takes = layout.processor(TOOL, folder)
        with open(record, encoding="utf-8") as f:
            self.assertEqual(f.read(), takes.answer)
        made = os.stat(record).st_mtime_ns
        self.assertEqual(subprocess.run(step, check=True, capture_output=True, text=True).stdout, "")
        self.assertEqual(os.stat(record).st_mtime_ns, made)
        shutil.copytree(folder, whole)

        def write_record(text):
            with open(record, "w", encoding="utf-8") as f:
                f.write(text)
            os.utime(record, ns=(made, made))

        reader = os.path.join(folder, "ocr", layout.MODELS[1][: -len(".onnx")])
        changes = [
            ("a layout cut short", lambda: os.remove(record)),
            ("an optimized file gone", lambda: os.remove(reader + ".optimized.ort")),
            ("a prepared file emptied", lambda: open(reader + ".prepared.onnx", "w").close()),
            ("another processor", lambda: write_record("other\n" + takes.answer.splitlines()[1] + "\n")),
            ("the products' word flipped",
             lambda: write_record(takes.target + "\n" + (layout.INEXACT if takes.exact_eight_bit else layout.EXACT)
                                  + "\n")),
            ("a record of the target alone", lambda: write_record(takes.target + "\n")),
            ("a tool newer than the layout", lambda: os.utime(record, ns=(made, os.stat(TOOL).st_mtime_ns - 1))),
        ]
        for what, change in changes:
            with self.subTest(what):
                shutil.rmtree(folder)
                shutil.copytree(whole, folder)
                self.assertTrue(layout.current(DEPS, folder, TOOL))
                change()
                self.assertFalse(layout.current(DEPS, folder, TOOL))


if __name__ == "__main__":
    unittest.main()
