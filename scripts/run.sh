#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. The program has
# a window, so it needs a graphical session (X11 or Wayland).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "Start it from a graphical session (a desktop, or ssh -X), or set QT_QPA_PLATFORM." >&2
    exit 1
fi
scripts/setup.sh --no-test-tools
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMOKRAN_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"
exec build/mokran
