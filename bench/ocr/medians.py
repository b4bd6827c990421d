"""Runs ocr_bench several times on the given cores and prints the medians of
each picture beside tesseract's: processor and clock time a read, peak
resident memory, the character error, the ruled tables' rows at 1x and 2x,
the fixed cost of a read (a blank picture: process start, the engine's
load), and the memory a process keeps after a read and after the engine's
idle release. A busy machine moves single runs by a tenth or more; the medians of
a few runs, pinned to the same cores, compare. One core: "4"; four: "2-5",
where ours runs four threads and tesseract its one (see ocr_bench.cpp).

usage: medians.py OCR_BENCH [RUNS [CORES ...]]
"""
import json
import statistics
import subprocess
import sys


def run_once(bench, cores):
    """{benchmark name without its iteration suffix: record} of one run."""
    out = subprocess.run(["taskset", "-c", cores, bench, "--benchmark_format=json",
                          "--benchmark_filter=^(ours|tesseract|fixed|idle)/"],
                         check=True, capture_output=True, text=True).stdout
    found = {}
    for record in json.loads(out)["benchmarks"]:
        name = record["name"].split("/iterations:")[0]
        found[name] = record
    return found


def median(runs, name, key):
    values = [run[name][key] for run in runs if name in run and key in run[name]]
    return statistics.median(values) if values else float("nan")


def pictures(runs):
    """Picture names in the bench's order, tables apart."""
    names = []
    for name in runs[0]:
        if name.startswith("tesseract/"):
            names.append(name.split("/", 1)[1])
    return names


def ratio(a, b):
    return a / b if b else float("nan")


def report(runs, cores):
    print("medians of %d runs on cores %s" % (len(runs), cores))
    print()
    print("| picture | processor s, ours / tesseract | ratio | clock s, ours / tesseract | ratio "
          "| peak MB, ours / tesseract | ratio | character error, ours / tesseract |")
    print("|---|---|---|---|---|---|---|---|")
    tables = []
    for picture in pictures(runs):
        if picture.startswith("table-"):
            tables.append(picture)
            continue
        ours, theirs = "ours/" + picture, "tesseract/" + picture
        cpu = (median(runs, ours, "cpu_ms") / 1000, median(runs, theirs, "cpu_ms") / 1000)
        clock = (median(runs, ours, "real_time") / 1000, median(runs, theirs, "real_time") / 1000)
        peak = (median(runs, ours, "peak_mb"), median(runs, theirs, "peak_mb"))
        error = (median(runs, ours, "error"), median(runs, theirs, "error"))
        print("| %s | %.2f / %.2f | %.2f | %.2f / %.2f | %.2f | %.0f / %.0f | %.2f | %.4f / %.4f |" % (
            picture, *cpu, ratio(*cpu), *clock, ratio(*clock), *peak, ratio(*peak), *error))
    print()
    print("| ruled table | rows right at 1x / 2x | same rows at both | character error at 1x / 2x / tesseract "
          "| peak MB at 1x / 2x / tesseract |")
    print("|---|---|---|---|---|")
    for picture in tables:
        at1, at2, theirs = "ours/%s/at:1" % picture, "ours/%s/at:2" % picture, "tesseract/" + picture
        right = (median(runs, at1, "cells_ok"), median(runs, at2, "cells_ok"))
        print("| %s | %s / %s | %s | %.4f / %.4f / %.4f | %.0f / %.0f / %.0f |" % (
            picture, *("yes" if r == 1 else "no" for r in right), "yes" if right == (1, 1) else "no",
            median(runs, at1, "error"), median(runs, at2, "error"), median(runs, theirs, "error"),
            median(runs, at1, "peak_mb"), median(runs, at2, "peak_mb"), median(runs, theirs, "peak_mb")))
    print()
    cpu = (median(runs, "fixed/ours", "cpu_ms") / 1000, median(runs, "fixed/tesseract", "cpu_ms") / 1000)
    clock = (median(runs, "fixed/ours", "real_time") / 1000, median(runs, "fixed/tesseract", "real_time") / 1000)
    peak = (median(runs, "fixed/ours", "peak_mb"), median(runs, "fixed/tesseract", "peak_mb"))
    print("fixed cost (a blank 500x300 picture): processor %.2f / %.2f s, clock %.2f / %.2f s, peak %.0f / %.0f MB"
          % (*cpu, *clock, *peak))
    print()
    for name in runs[0]:
        if name.startswith("idle/"):
            print("%s: %.0f MB right after the read, %.0f MB once the engine went after its idle time" % (
                name, median(runs, name, "warm_mb"), median(runs, name, "idle_mb")))
    print()


def main():
    bench = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    for cores in sys.argv[3:] or ["4"]:
        report([run_once(bench, cores) for _ in range(count)], cores)


if __name__ == "__main__":
    main()
