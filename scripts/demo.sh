#!/usr/bin/env bash
# Builds the plugin and runs the demo editing session on the bundled map in
# the simulated server, then compares the saved map with the original and
# pictures both. Extra arguments go to the session runner instead
# (--map FILE.bsp --script FILE --out DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux-x86_64 > /dev/null
cmake --build --preset linux-x86_64 -j "$(nproc 2>/dev/null || echo 2)" --target tessary_mm tessary-session tessary-map > /dev/null
if [ $# -gt 0 ]; then
  exec build/linux-x86_64/tessary-session "$@"
fi
out=build/session
rm -rf "$out"
build/linux-x86_64/tessary-session --out "$out"
map=build/linux-x86_64/tessary-map
saved="$out/de_tessary_edit.bsp"
echo
echo "== What the edit changed =="
"$map" diff maps/tessary_box.bsp "$saved"
mkdir -p docs
"$map" plot maps/tessary_box.bsp -o docs/tessary_box-before.svg
"$map" plot maps/tessary_box.bsp "$saved" -o docs/tessary_box-after.svg
echo
echo "Pictures of the map before and after the edit: docs/tessary_box-before.svg, docs/tessary_box-after.svg"
