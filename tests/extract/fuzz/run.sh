#!/usr/bin/env bash
# Builds the extractor's fuzz target with clang (libFuzzer, ASan, UBSan) and
# runs it over the sample documents: tests/extract/fuzz/run.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${FUZZ_DIR:-$root/build/fuzz}
seconds=${1:-60}
mkdir -p "$out/corpus"
sources=$(ls "$root"/extract/*.cpp | grep -v -e /main.cpp -e /extract_main.cpp -e /thumbnail_service.cpp -e /shell_thumbnail.cpp -e /png_file.cpp)
platform=$(ls "$root"/platform/linux/*.cpp)
flags="-std=c++20 -O1 -g -I$root -I$root/platform/include"
fuzz_flags="-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
clang++ $flags $fuzz_flags -o "$out/extract_fuzz" \
  "$root/tests/extract/fuzz/extract_fuzz.cpp" $sources $platform -lz -ldl -lpthread
clang++ $flags -o "$out/write_seeds" "$root/tests/extract/fuzz/write_seeds.cpp" \
  "$root/tests/extract/sample_documents.cpp" "$root/tests/extract/test_support.cpp" \
  "$root/tests/extract/compound_builder.cpp" $(ls "$root"/extract/*.cpp | grep -v /main.cpp) $platform \
  $(pkg-config --libs libzip libpng) -lz -ldl -lpthread
"$out/write_seeds" "$out/corpus"
"$out/extract_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "$out/corpus"
