#!/usr/bin/env bash
# Draws the main window for the README (docs/screenshot.png: English, 1x) and,
# given a folder, the window in each language at 1x and 2x into it, and at 2x
# on a 1280 x 800 screen, too small for it, to look at after a change of layout:
#   scripts/screenshot.sh [folder]
# Builds the drawing tool (tools/screenshot/) in build-test. The drives it
# shows are temporary folders mounted on themselves: run as root, or it runs
# the tool in a user and mount namespace of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build-test/CMakeCache.txt ] || cmake -S . -B build-test
cmake --build build-test -j2 --target mokran_screenshot
tool=(build-test/tools/screenshot/mokran_screenshot)
[ "$(id -u)" -eq 0 ] || tool=(unshare --map-root-user --mount "${tool[@]}")
"${tool[@]}" docs/screenshot.png English 1
echo "docs/screenshot.png"
if [ -n "${1:-}" ]; then
    mkdir -p "$1"
    for language in English French; do
        for scale in 1 2; do
            "${tool[@]}" "$1/window-$language-${scale}x.png" "$language" "$scale"
            echo "$1/window-$language-${scale}x.png"
        done
        "${tool[@]}" "$1/window-$language-2x-small-screen.png" "$language" 2 1280x800
        echo "$1/window-$language-2x-small-screen.png"
    done
fi
