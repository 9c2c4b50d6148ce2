#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test every target:
# the 32-bit toolchain, the Windows cross compiler and Wine to run its tests,
# GoogleTest's sources, Google Benchmark, and Chromium for the picture and
# report page checks.
set -euo pipefail
packages=(cmake g++ g++-multilib googletest libbenchmark-dev python3 binutils
          g++-mingw-w64-i686 wine wine32:i386 chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" > /dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" > /dev/null
