#!/usr/bin/env bash
# Builds one fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs it for the given
# number of seconds: `run.sh [gif|spool|ini] [seconds] [libFuzzer flags...]` (default gif, 60).
# New inputs collect in build-fuzz/corpus (gif) or build-fuzz/corpus-<target>; crashes land in
# build-fuzz/ as crash-* files. Seeds: for gif fuzz/seeds and the public suites in tests/data;
# for spool small spools the recorder's frame store writes; for ini fuzz/seeds-ini.
set -euo pipefail
target=${1:-gif}
seconds=${2:-60}
# The seconds alone, as before there was more than one target.
if [[ $target =~ ^[0-9]+$ ]]; then
  seconds=$target
  target=gif
fi
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-fuzz
flags=(-std=c++20 -O1 -g -Wall -Wextra -fsanitize=fuzzer,address,undefined
  -fno-sanitize-recover=all -I"$root/src")
corpus=$out/corpus-$target
mkdir -p "$out"
case $target in
  gif)
    corpus=$out/corpus
    sources=("$root"/src/player/*.cpp "$root"/src/shared/*.cpp)
    seeds=("$root/fuzz/seeds" "$root/tests/data/ancell-gif-test-suite/test-suite"
      "$root/tests/data/peterdn-gif-test-suite/gifs")
    ;;
  spool)
    sources=("$root"/src/recording/*.cpp "$root"/src/gif/*.cpp "$root"/src/shared/*.cpp
      "$root"/src/edit/{still_ends,frame_selection,frame_filter}.cpp)
    libs=(-lzstd -pthread)
    seeds=("$out/seeds-spool")
    clang++ -std=c++20 -O1 -I"$root/src" "$root/fuzz/make_spool_seeds.cpp" \
      "$root"/src/recording/{frame_store,frame_delta,spool_file,spool_format}.cpp \
      "$root"/src/gif/frame_change.cpp "$root"/src/shared/*.cpp -lzstd -pthread \
      -o "$out/make_spool_seeds"
    "$out/make_spool_seeds" "$out/seeds-spool"
    ;;
  ini)
    sources=("$root"/src/settings/{file_text,ini_document,settings_store,control_settings}.cpp
      "$root"/src/settings/output_settings.cpp "$root"/src/shared/*.cpp)
    seeds=("$root/fuzz/seeds-ini")
    ;;
  *)
    echo "usage: $0 [gif|spool|ini] [seconds] [libFuzzer flags...]" >&2
    exit 2
    ;;
esac
mkdir -p "$corpus"
clang++ "${flags[@]}" "$root/fuzz/${target}_fuzzer.cpp" "${sources[@]}" ${libs[@]+"${libs[@]}"} \
  -o "$out/${target}_fuzzer"
cd "$out"
"./${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 "${@:3}" "$corpus" "${seeds[@]}"
