#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests, runs every test
# (headless, and under a Wayland compositor and an X server of their own), the
# layers below the windows built for Windows and tested under Wine, a
# short fuzzing run of the settings reader, and the Debian package's test
# (built, checked, installed, run, removed).
# Several tests mount filesystem images and the package is installed, so they
# need root (sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-test -j"$(nproc)"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export QT_QPA_PLATFORM=offscreen
$sudo env QT_QPA_PLATFORM=offscreen ctest --test-dir build-test --output-on-failure --timeout 300 -j"$(nproc)"

# The layers below the windows, built for Windows and tested under Wine.
$sudo tests/windows/run.sh

cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j"$(nproc)"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
build-fuzz/settings_fuzz -max_total_time=30 -print_final_stats=0 "$corpus"

$sudo scripts/package-test.sh build-test/tests/probe
echo "All tests passed."
