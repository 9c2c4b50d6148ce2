#!/usr/bin/env bash
# Builds the plugin and runs the demo editing session on the bundled map in
# the simulated server. Extra arguments go to the session runner
# (--map FILE.bsp --script FILE --out DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux-x86_64 > /dev/null
cmake --build --preset linux-x86_64 -j "$(nproc 2>/dev/null || echo 2)" --target tessary_mm tessary-session > /dev/null
out=build/session
rm -rf "$out"
build/linux-x86_64/tessary-session --out "$out" "$@"
