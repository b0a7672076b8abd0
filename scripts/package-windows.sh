#!/usr/bin/env bash
# Builds the Windows program (Release, in build-windows-package) with the Qt
# for Windows that scripts/build-qt-windows.sh makes (built once per machine,
# about half an hour the first time) and packs the portable zip:
# mokran-<version>-windows-x86_64.zip, one folder holding mokran.exe, README.md
# and LICENSE. The program keeps its settings (MOKRAN.cfg) beside the .exe.
# The zip's path is the last line printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${MOKRAN_WINDOWS_PACKAGE_BUILD:-build-windows-package}

qt=$(scripts/build-qt-windows.sh | tail -1)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOKRAN_BUILD_TESTS=OFF -DMOKRAN_GUI=ON -DMOKRAN_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >&2
cmake --build "$build" -j"$(nproc)" --target mokran >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=mokran-$version-windows-x86_64
stage=$build/zip
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage/$name"
x86_64-w64-mingw32-strip -o "$stage/$name/mokran.exe" "$build/mokran.exe"
cp README.md LICENSE "$stage/$name/"
(cd "$stage" && cmake -E tar cf "../$name.zip" --format=zip "$name")
rm -rf "$stage"
echo "$root/$build/$name.zip"
