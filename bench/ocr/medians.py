"""Runs ocr_bench several times and prints the medians of each case: the
clock and processor time a picture, ours cold and warm beside tesseract's,
with the error rates and the peak memory. A loaded machine moves single runs
by a tenth or more; the medians of a few runs, pinned to one core, compare.

usage: medians.py OCR_BENCH [RUNS [CORE]]
"""
import json
import statistics
import subprocess
import sys

CASES = ("coldRead", "warmRead", "tesseractRead")


def run_once(bench, core):
    """{(case, rows): benchmark record} of one run."""
    out = subprocess.run(["taskset", "-c", str(core), bench, "--benchmark_format=json",
                          "--benchmark_filter=" + "|".join(CASES)],
                         check=True, capture_output=True, text=True).stdout
    found = {}
    for record in json.loads(out)["benchmarks"]:
        case, rows = record["name"].split("/")[0], record["name"].split("/")[1]
        found[(case, int(rows.split(":")[1]))] = record
    return found


def seconds(record, key):
    """A time of the record in seconds (the bench reports milliseconds)."""
    return record[key] / 1000.0


def median(runs, case, rows, pick):
    return statistics.median(pick(run[(case, rows)]) for run in runs)


def own_processor(record):
    """Ours: the bench's processor time; tesseract's: its child's own."""
    if "child_cpu_ms" in record:
        return record["child_cpu_ms"] / 1000.0
    return seconds(record, "cpu_time")


def clock_and_processor(runs, case, rows):
    return "%.2f / %.2f s" % (median(runs, case, rows, lambda r: seconds(r, "real_time")),
                              median(runs, case, rows, own_processor))


def main():
    bench = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    core = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    runs = [run_once(bench, core) for _ in range(count)]
    print("medians of %d runs on core %d (clock / processor seconds)" % (count, core))
    print("| picture | ours cold | ours warm | tesseract | error rate, ours / tesseract "
          "| peak memory loaded, ours / tesseract |")
    print("|---|---|---|---|---|---|")
    for rows in (1080, 2160):
        print("| %dp | %s | %s | %s | %.4g / %.4g | %.0f / %.0f MB |" % (
            rows, *(clock_and_processor(runs, case, rows) for case in CASES),
            median(runs, "warmRead", rows, lambda r: r["cer"]),
            median(runs, "tesseractRead", rows, lambda r: r["cer"]),
            median(runs, "warmRead", rows, lambda r: r["peak_mb"]),
            median(runs, "tesseractRead", rows, lambda r: r["peak_mb"])))


if __name__ == "__main__":
    main()
