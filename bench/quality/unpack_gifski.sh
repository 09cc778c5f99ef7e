#!/usr/bin/env bash
# unpack_gifski.sh FOLDER: puts gifski's Linux program from its npm package at FOLDER/gifski, as a
# peer for the quality benchmark only (Quillon never needs it to build, test or run). Fails when
# npm or the package cannot be had; the benchmark then skips gifski's figures.
set -euo pipefail
folder=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent gifski >/dev/null)
tar -xzf "$work"/gifski-*.tgz -C "$work" package/bin/debian/gifski
mkdir -p "$folder"
install -m 755 "$work/package/bin/debian/gifski" "$folder/gifski"
