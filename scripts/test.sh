#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the program, its
# tests and benchmarks with warnings as errors, runs every test (headless, and
# under a Wayland compositor and an X server of their own), runs clang-tidy,
# builds everything again with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer and runs every test there too, then the Windows
# program (its Qt built once per machine) with its tests under Wine, its
# portable zip and the .exe from it run under Wine on an X server, the zip's
# and the installer's contents and the installer run under Wine, a short fuzzing
# run of the settings reader, and the Debian package's test (built, checked,
# installed, run, removed).
# Several tests mount filesystem images and the package is installed, so they
# need root (sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export QT_QPA_PLATFORM=offscreen
# Each stage says when it starts, counted from the start of the command.
stage() { printf '== [%d:%02d] %s\n' $((SECONDS / 60)) $((SECONDS % 60)) "$*"; }

# Our sources: every folder of ours holding C++.
ours="app|bench|create|drives|platform|settings|tests|text|tools"
mapfile -t sources < <(find app bench create drives platform settings tests text tools \
                            -name '*.cpp' -o -name '*.h' | sort)

stage "Formatting (.clang-format)"
clang-format --dry-run -Werror "${sources[@]}"

stage "Build and tests"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOKRAN_WERROR=ON -DMOKRAN_BUILD_BENCH=ON \
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build build-test -j"$(nproc)"
$sudo env QT_QPA_PLATFORM=offscreen ctest --test-dir build-test --output-on-failure --timeout 300 -j"$(nproc)"

stage "clang-tidy (.clang-tidy)"
run-clang-tidy -p build-test -j"$(nproc)" -quiet -extra-arg=-fno-color-diagnostics \
    -header-filter="^$root/($ours)/" "^$root/($ours)/.*\.cpp\$"

stage "Build and tests with the sanitizers"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOKRAN_WERROR=ON -DMOKRAN_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"
# Every report stops the process that made it, and so fails its test.
sanitizers=(
    ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    "LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
)
$sudo env QT_QPA_PLATFORM=offscreen "${sanitizers[@]}" \
    ctest --test-dir build-asan --output-on-failure --timeout 300 -j"$(nproc)"

stage "The Windows program: built for Windows, its tests, the real .exe from the zip and the installer under Wine"
# The Qt for Windows is built once per machine (about a quarter of an hour) and kept
# outside the checkout; after that this stage takes a few minutes.
qt=$(scripts/build-qt-windows.sh | tail -1)
# One build folder for both: the tests' build reuses the packages' program.
# The packages carry the last commit's date, read here by the checkout's owner
# (git may not answer root in another user's checkout) and handed on.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
packages=$(MOKRAN_WINDOWS_PACKAGE_BUILD=build-windows-gui scripts/package-windows.sh)
installer=$(tail -2 <<<"$packages" | head -1)
zip=$(tail -1 <<<"$packages")
$sudo env SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" MOKRAN_WINDOWS_QT="$qt" MOKRAN_WINDOWS_ZIP="$zip" \
    MOKRAN_WINDOWS_INSTALLER="$installer" MOKRAN_WINDOWS_BUILD=build-windows-gui tests/windows/run.sh
unset SOURCE_DATE_EPOCH

stage "Fuzzing the settings reader"
cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOKRAN_WERROR=ON
cmake --build build-fuzz -j"$(nproc)"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
build-fuzz/settings_fuzz -max_total_time=30 -print_final_stats=0 "$corpus"

stage "The Debian package"
$sudo scripts/package-test.sh build-test/tests/probe
stage "All tests passed."
