#!/usr/bin/env bash
# Installs what is missing, builds everything twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer), checks the naming and runs every test. The closing CTest summary is
# the verdict.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON \
  -DQUILLON_WERROR=ON -DQUILLON_BENCH=OFF
cmake --build build-sanitize -j "$jobs"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON \
  -DQUILLON_SANITIZER_BUILD_DIR="$PWD/build-sanitize"
cmake --build build -j "$jobs"
scripts/check-naming.sh build
ctest --test-dir build --output-on-failure -j "$jobs"
