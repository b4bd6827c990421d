#!/usr/bin/env bash
# A program on the emulated processor (scripts/emulated-cpu/run) runs to its
# end as it started, though the build relinks it in place meanwhile, as mold
# does: the relinked program traps where the one started returns 0.
#
# usage: emulated_cpu_run_test.sh SOURCE_DIR
# Exits 77 (a skip) where the emulator or mold is missing.
set -euo pipefail
ulimit -c 0
run=$1/scripts/emulated-cpu/run
command -v mold >/dev/null || { echo "no mold; skipped" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# `after` runs only once the program has read a line, after the relink; both
# builds lay out the code alike, but for its body.
cat >"$work/program.c" <<'SOURCE'
#include <stdio.h>
__attribute__((noinline, aligned(64))) int after(void) { AFTER; }
__attribute__((aligned(64))) int main(void)
{
    char line[8];
    puts("started");
    fflush(stdout);
    return fgets(line, sizeof line, stdin) ? after() : 3;
}
SOURCE
link() { gcc -O1 -fuse-ld=mold "-DAFTER=$1" "$work/program.c" -o "$work/program"; }
link "return 0"

mkfifo "$work/input"
status=0
"$run" Nehalem "$work/program" <"$work/input" >"$work/output" 2>"$work/errors" &
runner=$!
exec 3>"$work/input"
for ((i = 0; i < 600; ++i)); do
  grep -qs started "$work/output" && break
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.1
done
if ! grep -qs started "$work/output"; then
  exec 3>&-
  wait "$runner" || status=$?
  ((status == 77)) && exit 77
  echo "the program did not start (exit $status):" >&2
  cat "$work/errors" >&2
  exit 1
fi
inode=$(stat -c %i "$work/program")
link "__builtin_trap()"
[ "$(stat -c %i "$work/program")" = "$inode" ] || echo "note: mold made a new file rather than relinking in place" >&2
echo go >&3
exec 3>&-
wait "$runner" || status=$?
if ((status != 0)); then
  echo "the emulated program ended with $status after the relink:" >&2
  cat "$work/errors" >&2
  exit 1
fi
