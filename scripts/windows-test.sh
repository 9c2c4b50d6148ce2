#!/usr/bin/env bash
# Builds the Windows DLL and checks it the way the engine will meet it: the
# export table, the imported DLLs, and, under Wine, the lookup of the six entry
# points and the stdcall convention of GiveFnptrsToDll. Every check is also run
# on a DLL with the fault it guards against, and must fail there. Then the
# Windows build of the simulated engine and host runs the test programs
# against the DLL under Wine, through ctest.
# Needs (Debian): dpkg --add-architecture i386; apt-get install g++-mingw-w64-i686 wine wine32
# TESSARY_WINDOWS_BUILD names another build folder than build/windows-x86.
set -uo pipefail
cd "$(dirname "$0")/.."

build=${TESSARY_WINDOWS_BUILD:-build/windows-x86}
# Test programs that must be among those run: the end-to-end scenario and the
# stdcall call of GiveFnptrsToDll through the simulated host.
required_tests="scenario_test stdcall_host_test handshake_test"
objdump=i686-w64-mingw32-objdump
expected_exports="GetEngineFunctions GetEntityAPI2 GiveFnptrsToDll Meta_Attach Meta_Detach Meta_Query"
# Windows' own DLLs; a mingw runtime DLL (libgcc_s_*, libstdc++-*, libwinpthread-*)
# is not on a game server.
system_dlls="kernel32.dll msvcrt.dll user32.dll advapi32.dll ntdll.dll"

cmake --preset windows-x86 -B "$build" > /dev/null || exit 1
cmake --build "$build" -j2 || exit 1

passed=0
failed=0
record() { # record OK NAME
  if [ "$1" = yes ]; then
    passed=$((passed + 1)); echo "ok   $2"
  else
    failed=$((failed + 1)); echo "FAIL $2"
  fi
}

export_names() {
  "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort | tr '\n' ' ' | sed 's/ $//'
}

exports_are_the_six() {
  [ "$(export_names "$1")" = "$expected_exports" ]
}

imports_only_system_dlls() {
  local dll
  for dll in $("$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    case " $system_dlls " in *" $dll "*) ;; *) echo "  imports $dll"; return 1 ;; esac
  done
}

# expect pass|fail NAME COMMAND...: the command's verdict must be the expected one.
expect() {
  local want=$1 name=$2; shift 2
  local got=fail
  "$@" && got=pass
  [ "$got" = "$want" ] && record yes "$name" || record no "$name (got $got, expected $want)"
}

expect pass "tessary_mm.dll exports exactly the six entry points" exports_are_the_six $build/tessary_mm.dll
expect fail "export check rejects GiveFnptrsToDll@8 (dllexport without .def)" \
  exports_are_the_six $build/windows/faulty_decorated.dll
expect pass "tessary_mm.dll imports only Windows system DLLs" imports_only_system_dlls $build/tessary_mm.dll
expect fail "import check rejects a DLL linked against the shared mingw runtime" \
  imports_only_system_dlls $build/windows/faulty_runtime.dll

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
trap 'wineserver -k > /dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
# One Wine server for every program below, kept until the trap ends it. The
# Wine services that wineboot starts live as long and write into the boot log;
# started by a later program they would hold its output pipe open after it
# ended, and ctest would wait for them.
wineserver -p
if wineboot -i < /dev/null > "$WINEPREFIX.boot.log" 2>&1; then
  record yes "Wine prefix created"
else
  record no "Wine prefix created (see $WINEPREFIX.boot.log)"
fi

# run_entry_check NAME DLL EXPECTED_FAILURES: entry_check's FAIL lines on DLL must be
# exactly EXPECTED_FAILURES (one pattern a line; empty for none).
run_entry_check() {
  local name=$1 dll=$2 want=$3 out got
  out=$(wine $build/windows/entry_check.exe "$(winepath -w "$(realpath "$dll")")" < /dev/null 2>&1)
  local status=$?
  got=$(printf '%s\n' "$out" | grep '^FAIL' | sed 's/^FAIL //; s/:.*//')
  if [ "$got" = "$want" ] && { [ -n "$want" ] || [ $status -eq 0 ]; } &&
    printf '%s\n' "$out" | grep -q '^PASS load'; then
    record yes "$name"
  else
    printf '%s\n' "$out" | sed 's/^/  /'
    record no "$name"
  fi
}

run_entry_check "tessary_mm.dll under Wine: six names found, GiveFnptrsToDll pops its arguments" \
  $build/tessary_mm.dll ""
run_entry_check "stack check catches a cdecl GiveFnptrsToDll" \
  $build/windows/faulty_cdecl.dll "GiveFnptrsToDll stdcall"
run_entry_check "lookup catches GiveFnptrsToDll exported as GiveFnptrsToDll@8" \
  $build/windows/faulty_decorated.dll "GiveFnptrsToDll"

ctest_log=$(mktemp)
ctest --test-dir "$build" -j2 --timeout 300 --output-on-failure < /dev/null > "$ctest_log" 2>&1
# Progress lines: " 3/21 Test  #3: simulator_test .......   Passed    7.96 sec"
ran=$(sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) [. ]*\(.*\)$/\1 \2/p' "$ctest_log" | tr -s " ")
if [ -z "$ran" ] || grep -q '\*\*\*\|Not Run' <<< "$ran"; then
  sed 's/^/  /' "$ctest_log"
fi
while read -r name verdict; do
  [ -n "$name" ] || continue
  [ "${verdict%% *}" = Passed ] && ok=yes || ok=no
  record $ok "windows-x86 ctest: $name ($verdict)"
done <<< "$ran"
for name in $required_tests; do
  grep -q "^$name " <<< "$ran" && ok=yes || ok=no
  record $ok "$name was run under Wine"
done
rm -f "$ctest_log"

rm -f "$WINEPREFIX.boot.log"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
