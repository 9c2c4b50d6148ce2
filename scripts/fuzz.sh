#!/usr/bin/env bash
# Runs each fuzz target under clang's libFuzzer (with AddressSanitizer and
# UndefinedBehaviorSanitizer) for a given time.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 60); targets: map_load entity_text settings
# command_dispatch (default all, one after the other). The corpus grows in
# build/fuzz/corpus/<target>/ seeded from fuzz/corpus/<target>/ and
# fuzz/regressions/<target>/; an input that fails lands in
# build/fuzz/artifacts/<target>/ and belongs in fuzz/regressions/<target>/
# once its fault is understood. FUZZ_BUILD_DIR moves the build, FUZZ_ARGS adds
# libFuzzer options (for example FUZZ_ARGS=-jobs=2).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(map_load entity_text settings command_dispatch)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
mkdir -p "$build"
build=$(cd "$build" && pwd)

# Debian's clang and its fuzzer runtime.
missing=()
for p in clang-14 libclang-rt-14-dev; do
  dpkg -s "$p" > /dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}" > /dev/null
fi

cmake -S "$root" -B "$build/cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DTESSARY_SANITIZE=ON -DTESSARY_FUZZ=ON > /dev/null
cmake --build "$build/cmake" -j 2 --target "${targets[@]/#/fuzz_}"

summary=()
failures=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  artifacts=$build/artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  seeds=("$root/fuzz/corpus/$t")
  [ -d "$root/fuzz/regressions/$t" ] && seeds+=("$root/fuzz/regressions/$t")
  max_len=4096
  if [ "$t" = map_load ]; then
    # The bundled map is a seed too; the real maps are too long to mutate
    # quickly and are replayed by the plain driver instead.
    seeds+=("$root/maps")
    max_len=131072
  fi
  echo "== $t: $seconds s"
  log=$build/$t.log
  set +e
  "$build/cmake/fuzz/fuzz_$t" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -max_len=$max_len \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/" ${FUZZ_ARGS:-} 2>&1 | tee "$log" |
    grep --line-buffered -E '^#[0-9]+.*(pulse|DONE)|^==[0-9]+==|ERROR|check failed'
  status=${PIPESTATUS[0]}
  set -e
  runs=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$log" | awk '{s += $2} END {print s + 0}')
  summary+=("$t: $runs executions, exit $status")
  case $status in
    0) ;;
    72) echo "$t was interrupted (log: $log)" ;;
    *) echo "$t failed; the input is in $artifacts/ (log: $log)"; failures=$((failures + 1)) ;;
  esac
done
echo "== summary"
printf '%s\n' "${summary[@]}"
[ "$failures" -eq 0 ]
