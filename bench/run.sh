#!/usr/bin/env bash
# Runs the benchmarks of an existing build, each on one core (but the save's timings, which use
# every core), and prints one "name: value" line per figure. Run from the repository root after
# the build; the build folder is $BUILD_DIR (default build). Given names, only those figures are
# printed (and only their benchmarks run).
#
# Figures: "<benchmark>_ms: <median CPU time in milliseconds>" for every benchmark, except one that
# reports a counter of its own name (a ratio such as lzw_vs_giflib): that prints "<name>: <median>".
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
repetitions=${BENCH_REPETITIONS:-5}
wanted=" $* "
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c 0); fi
# The save encodes frames on every core, so its timings against a peer run unpinned (ffmpeg's
# filters use every core too).
all_cores=" encode_vs_gifsicle_O2 finish_vs_gifsicle_O2 quality_time_vs_ffmpeg budget_met budget_time_vs_save convert_time_vs_ffmpeg "

found=0
for program in "$build"/bench/*/*_bench; do
  [ -x "$program" ] || continue
  found=1
  for bench in $("$program" --benchmark_list_tests); do
    # A figure is named without the settings a benchmark lists after "/" (e.g. /iterations:1).
    figure=${bench%%/*}
    if (($#)) && [[ $wanted != *" $figure "* && $wanted != *" ${figure}_ms "* ]]; then continue; fi
    runner=("${pin[@]}")
    if [[ $all_cores == *" $figure "* ]]; then runner=(); fi
    "${runner[@]}" "$program" --benchmark_filter="^${bench}\$" \
      --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
      --benchmark_format=csv 2>/dev/null |
      awk -v bench="$bench" -v figure="$figure" -v wanted="$wanted" '
        function show(name, value) {
          if (wanted == "  " || index(wanted, " " name " ")) printf "%s: %s\n", name, value
        }
        # Splits a CSV line into field[1..n]; a quoted field (a label) may hold commas.
        function split_csv(line,    n, quoted, c, i) {
          n = 1; field[1] = ""; quoted = 0
          for (i = 1; i <= length(line); i++) {
            c = substr(line, i, 1)
            if (c == "\"") quoted = !quoted
            else if (c == "," && !quoted) field[++n] = ""
            else field[n] = field[n] c
          }
          return n
        }
        {
          n = split_csv($0)
          if (field[1] == "name") { for (i = 1; i <= n; i++) column[field[i]] = i; next }
          if (field[1] != bench "_median" && field[1] != bench) next
          if (figure in column && field[column[figure]] != "") {
            show(figure, sprintf("%.3f", field[column[figure]]))
          } else {
            time = field[column["cpu_time"]]; unit = field[column["time_unit"]]
            if (unit == "ns") time /= 1e6; else if (unit == "us") time /= 1e3; else if (unit == "s") time *= 1e3
            show(figure "_ms", sprintf("%.2f", time))
          }
        }'
  done
done
if ((!found)); then
  echo "bench/run.sh: no benchmarks in $build/bench; build first" >&2
  exit 1
fi
