#!/usr/bin/env bash
# Builds the GIF fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs it for the
# given number of seconds (default 60). New inputs collect in build-fuzz/corpus; crashes land in
# build-fuzz/ as crash-* files. Seeds: fuzz/seeds and the public suites in tests/data.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-fuzz
mkdir -p "$out/corpus"
sources=("$root"/fuzz/gif_fuzzer.cpp "$root"/src/player/*.cpp "$root"/src/shared/*.cpp)
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root/src" "${sources[@]}" -o "$out/gif_fuzzer"
cd "$out"
./gif_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 corpus "$root/fuzz/seeds" \
  "$root/tests/data/ancell-gif-test-suite/test-suite" "$root/tests/data/peterdn-gif-test-suite/gifs"
