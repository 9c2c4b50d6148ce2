#!/usr/bin/env bash
# Builds every target and runs the whole test suite on each: the two Linux
# builds, the Linux build under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the Windows DLL under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
for preset in linux-i386 linux-x86_64 linux-x86_64-sanitize; do
  echo "== $preset =="
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "== windows-x86 =="
bash scripts/windows-test.sh
