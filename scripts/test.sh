#!/usr/bin/env bash
# Builds every target and runs the whole test suite on each.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=(linux-i386 linux-x86_64 linux-x86_64-sanitize)
if [ $# -gt 0 ]; then presets=("$@"); fi
jobs=$(nproc 2>/dev/null || echo 2)
for preset in "${presets[@]}"; do
  echo "== $preset =="
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
