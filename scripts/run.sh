#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --no-test-tools
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMOKRAN_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"
exec build/mokran
