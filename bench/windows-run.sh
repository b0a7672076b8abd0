#!/usr/bin/env bash
# The Windows program's size and speed, under Wine, each against its goal:
#   size: the zip's mokran.exe and the zip as scripts/package-windows.sh makes
#         them (goals: 12 MB and 6 MB), and what the .exe is made of, from the
#         linker's map of the same program built for this benchmark;
#   start-up to first paint of the program's window against a bare Qt window
#         of the same kinds of widgets (goal: at most 1.2 times);
#   a creation run of 273 folders against a CreateDirectoryW loop over the
#         same paths, in an empty drive root (goal: at most 1.2 times).
# Start-up and creation are timed by one Windows program under Wine
# (bench/WindowsBench.cpp), in a fresh prefix, on an X server (Xvfb) with
# Qt's Windows platform, as a user's window runs.
#   bench/windows-run.sh [runs, default 21]
# Builds in build-windows-package (the packages) and build-windows-bench.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-21}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
# shellcheck source=../tests/desktop/session.sh
source tests/desktop/session.sh

qt=$(scripts/build-qt-windows.sh | tail -1)
zip=$(scripts/package-windows.sh | tail -1)
build=$root/build-windows-bench

# The same program as the zip's, linked with a map of where each byte of it
# comes from; the probes and the timing program beside it. Every link writes
# the same map: mokran's is linked last. Statically, as the toolchain file
# links every program (a flag given here replaces its own).
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOKRAN_GUI=ON -DMOKRAN_BUILD_BENCH=ON -DMOKRAN_BUILD_TESTS=OFF \
    -DMOKRAN_WERROR=ON -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_EXE_LINKER_FLAGS="-static -Wl,-Map=$build/mokran.map" >/dev/null
cmake --build "$build" -j"$(nproc)" --target mokran_windows_bench mokran_start_window mokran_start_bare >/dev/null
rm -f "$build/mokran.exe"
cmake --build "$build" --target mokran >/dev/null

work=$(mktemp -d /tmp/mokran-windows-bench.XXXXXX)
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

unzip -q "$zip" -d "$work/zip"
exe=$(find "$work/zip" -name mokran.exe)
exe_bytes=$(stat -c %s "$exe")
zip_bytes=$(stat -c %s "$zip")
verdict() { awk -v b="$1" -v g="$2" 'BEGIN { print (b <= g * 1e6 ? "met" : "MISSED") }'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1e6 }'; }

echo "The Windows program, $(basename "$zip"):"
echo "  size: mokran.exe $(mb "$exe_bytes") (goal <= 12 MB): $(verdict "$exe_bytes" 12);" \
    "the zip $(mb "$zip_bytes") (goal <= 6 MB): $(verdict "$zip_bytes" 6)"

# What the .exe is made of: the bytes of its code and data by the library
# (or our own objects) they come from, as its link laid them out.
map=$build/mokran.map
if [ -f "$map" ]; then
    echo "  made of (code and data as linked, by library):"
    awk '
        function hex(s,    n, i, c) {
            n = 0
            for (i = 3; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", tolower(substr(s, i, 1))) - 1
            return n
        }
        $1 ~ /^\.(text|rdata|data|pdata|xdata|bss|tls|ctors|dtors|CRT)/ && NF >= 4 && $3 ~ /^0x/ {
            size = hex($3); from = $4
        }
        $1 ~ /^\.(text|rdata|data|pdata|xdata|bss|tls|ctors|dtors|CRT)/ && NF == 1 { pending = 1; next }
        pending && NF >= 3 && $2 ~ /^0x/ { size = hex($2); from = $3; pending = 0 }
        from != "" {
            sub(/\(.*$/, "", from); n = split(from, parts, "/"); name = parts[n]
            if (name !~ /^lib/ && name !~ /^qrc_/) name = "other objects linked whole (start-up, plugin registration)"
            total[name] += size; all += size; from = ""
        }
        END {
            for (name in total) printf "%12d %s\n", total[name], name
            printf "%12d all\n", all
        }' "$map" | sort -rn | head -16 |
        awk '{ printf "    %7.2f MB  %s\n", $1 / 1e6, substr($0, index($0, $2)) }'
fi

export WINEPREFIX=$work/prefix WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
start_xvfb
export DISPLAY=$XVFB_DISPLAY
"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w
# An empty drive m: for the creation runs, a folder of the host's (not b:,
# which Windows keeps for a second floppy drive).
mkdir "$work/drive-m"
ln -s "$work/drive-m" "$WINEPREFIX/dosdevices/m:"
winpath() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
"$wine" "$build/bench/mokran_windows_bench.exe" "$(winpath "$build/bench/mokran_start_window.exe")" \
    "$(winpath "$build/bench/mokran_start_bare.exe")" m "$runs" 2>/dev/null | tr -d '\r'
