#!/usr/bin/env bash
# Builds the benchmarks with optimisation and runs each on one core. For every benchmark it
# prints "<name>_ms <median of the repetitions in milliseconds>".
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF -DQUILLON_GUI=OFF \
  >/dev/null
cmake --build "$build" --target "${BENCH_TARGETS:-all}" -j 2 >/dev/null
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c 0); fi
for program in "$build"/bench/*/*_bench; do
  [ -x "$program" ] || continue
  "${pin[@]}" "$program" --benchmark_repetitions="${BENCH_REPETITIONS:-7}" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '
      $1 ~ /_median"?$/ {
        name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
        # CPU time of the one core, in the unit of the benchmark
        time = $4; unit = $5; gsub(/"/, "", unit)
        if (unit == "ns") time /= 1e6; else if (unit == "us") time /= 1e3; else if (unit == "s") time *= 1e3
        printf "%s_ms %.2f\n", name, time
      }'
done
