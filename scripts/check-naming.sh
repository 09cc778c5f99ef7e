#!/usr/bin/env bash
# Checks the project's naming (.clang-tidy) over every source of a configured build's compile
# database; generated files in the build folder are left out, and so are the benchmarks, whose
# functions are named after the figures they print. Usage: scripts/check-naming.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
root=$PWD
run-clang-tidy -p "$build" -quiet -j "$(nproc)" -header-filter="^$root/(src|tools|tests)/" \
  "^$root/(src|tools|tests)/" > "$build/naming-check.log" 2>&1 || {
  grep -E "error:" "$build/naming-check.log" | sort -u | head -n 40
  echo "naming check failed: see $build/naming-check.log"
  exit 1
}
echo "naming check passed"
