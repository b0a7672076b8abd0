#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and runs them all, printing
# each ratio (ours / baseline, medians) and whether its goal is met.
#   bench/run.sh [Google Benchmark flags, e.g. --benchmark_filter=creation]
# START_RUNS sets how many times each start-up probe is started (default 31).
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-"$source_dir/build-bench"}

# Whatever building needs (Qt, libmount, Google Benchmark), when missing.
if [ -x "$source_dir/scripts/setup.sh" ]; then
    "$source_dir/scripts/setup.sh"
fi

cmake -S "$source_dir" -B "$build_dir" -DMOKRAN_BUILD_BENCH=ON -DMOKRAN_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target mokran_bench mokran_start_window mokran_start_bare mokran_start_bench

bench_dir="$build_dir/bench"
# Qt's notes about the offscreen platform would drown the report.
QT_QPA_PLATFORM=offscreen "$bench_dir/mokran_bench" "$@" \
    2> >(grep -v -e 'XDG_RUNTIME_DIR' -e 'propagateSizeHints' >&2)
echo
"$bench_dir/mokran_start_bench" "$bench_dir/mokran_start_window" "$bench_dir/mokran_start_bare" "${START_RUNS:-31}"
