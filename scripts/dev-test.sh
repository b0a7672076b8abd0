#!/usr/bin/env bash
# The inner loop: builds only what the chosen tests need and runs them as the
# user who runs it, without root:
#   scripts/dev-test.sh              the tests labelled fast or bind
#   scripts/dev-test.sh <regex>      only the tests whose names match the
#                                    ctest regex (a suite, a test, a binary)
# The fast tests run as they are; the bind ones in a user and mount namespace
# of their own (unshare --map-root-user --mount), where the user may bind
# folders on themselves as every drive's root is. Without a regex the
# benchmarks are built too (not run: bench/run.sh runs them), so a change of a
# signature they use shows here. Each test that needs more
# (real root, loop devices, FUSE, the sshfs share, a display server, Wine) is
# skipped, with what it needs; scripts/test.sh runs them all, as root. The
# test binaries built are the ones holding chosen tests that can run here
# (tests/CMakeLists.txt lists each binary's labels and sources), in build-dev
# (or MOKRAN_DEV_BUILD), configured on the first run. What building needs is
# installed by scripts/setup.sh (as root, once).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${MOKRAN_DEV_BUILD:-build-dev}
regex=${1:-}
jobs=$(nproc)
start=$SECONDS
export QT_QPA_PLATFORM=offscreen

# What each label needs beyond an ordinary user (see tests/CMakeLists.txt).
beyond="mounts|fuse|share|desktop|wine|root"
declare -A needs=(
    [mounts]="loop devices and filesystem images (real root)"
    [fuse]="a FUSE daemon (FaultyFs, ntfs-3g)"
    [share]="the sshfs share (a private sshd, sshfs; real root)"
    [desktop]="a display server (Xvfb, weston, AT-SPI)"
    [wine]="Wine (the Windows build)"
    [root]="real root"
)

if [ ! -f "$build/CMakeCache.txt" ]; then
    # Built to be debugged and quick to compile (about half the time of the
    # optimised build): the inner loop compiles the most.
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" -DMOKRAN_BUILD_BENCH=ON >/dev/null
else
    cmake "$build" -DMOKRAN_BUILD_BENCH=ON >/dev/null
fi
manifest="$build/tests/test-binaries.txt"

# The tests a binary holds: its real names once it was built, else the names
# its sources declare (Suite.Case; ctest adds parameterised tests' prefixes
# and parameters).
names_of() {
    local binary=$1 sources=$2 listed="$build/tests/$1[1]_tests.cmake"
    echo "$binary"
    if [ -f "$listed" ]; then
        sed -n 's/^add_test(\[=\[\(.*\)\]=\] .*/\1/p' "$listed"
    fi
    # shellcheck disable=SC2086 # the sources are a list of paths
    sed -n 's/^ *TEST\(_F\|_P\)\?(\([A-Za-z0-9_]*\), *\([A-Za-z0-9_]*\)).*/\2.\3/p' $sources
}

targets=()
unbuilt=()
while IFS=$'\t' read -r binary runnable labels sources; do
    if [ -n "$regex" ] && ! names_of "$binary" "$sources" | grep -E -- "$regex" >/dev/null; then
        continue
    fi
    if [ "$runnable" = yes ]; then
        targets+=("$binary")
    else
        unbuilt+=("$binary $labels")
    fi
done <"$manifest"
if [ -n "$regex" ] && [ ${#targets[@]} -eq 0 ] && [ ${#unbuilt[@]} -eq 0 ]; then
    echo "No test binary declares a test matching '$regex': building every binary with tests that can run here."
    while IFS=$'\t' read -r binary runnable _; do
        [ "$runnable" = yes ] && targets+=("$binary")
    done <"$manifest"
fi

if [ -z "$regex" ]; then
    targets+=(benchmarks)
fi
if [ ${#targets[@]} -gt 0 ]; then
    echo "== Building ${targets[*]}"
    cmake --build "$build" -j"$jobs" --target "${targets[@]}" >"$build/dev-test-build.log" 2>&1 || {
        tail -n 60 "$build/dev-test-build.log"
        echo "The build failed (the whole log: $build/dev-test-build.log)." >&2
        exit 1
    }
fi

select=()
[ -n "$regex" ] && select=(-R "$regex")
run=(ctest --test-dir "$build" --output-on-failure -j"$jobs" "${select[@]}")
count() { ctest --test-dir "$build" -N "${select[@]}" "$@" | sed -n 's/^Total Tests: //p'; }
status=0

echo "== Tests that need nothing"
if [ "$(count -L fast -LE "bind|$beyond")" -gt 0 ]; then
    "${run[@]}" -L fast -LE "bind|$beyond" || status=1
else
    echo "(none chosen)"
fi

echo "== Tests that bind folders, in a user and mount namespace"
if [ "$(count -L bind -LE "$beyond")" -eq 0 ]; then
    echo "(none chosen)"
elif [ "$(id -u)" -eq 0 ]; then
    "${run[@]}" -L bind -LE "$beyond" || status=1
elif unshare --map-root-user --mount true 2>/dev/null; then
    unshare --map-root-user --mount "${run[@]}" -L bind -LE "$beyond" || status=1
else
    echo "Skipped: this system gives ordinary users no user namespaces (unshare --map-root-user --mount)."
    ctest --test-dir "$build" -N "${select[@]}" -L bind -LE "$beyond" | sed -n 's/^ *Test *#[0-9]*: /  skipped: /p'
fi

echo "== Skipped: tests that need more than an ordinary user has"
ctest --test-dir "$build" -N "${select[@]}" -L "$beyond" --show-only=json-v1 >"$build/dev-test-skipped.json"
descriptions=()
for label in "${!needs[@]}"; do
    descriptions+=("$label=${needs[$label]}")
done
python3 - "$build/dev-test-skipped.json" "${descriptions[@]}" <<'EOF'
import json, sys
needs = dict(arg.split("=", 1) for arg in sys.argv[2:])
for test in json.load(open(sys.argv[1])).get("tests", []):
    labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
    print("  %s: needs %s" % (test["name"], "; ".join(needs[l] for l in sorted(labels) if l in needs)))
EOF
for entry in "${unbuilt[@]}"; do
    binary=${entry%% *}
    labels=${entry#* }
    what=()
    for label in ${labels//,/ }; do
        [ -n "${needs[$label]:-}" ] && what+=("${needs[$label]}")
    done
    echo "  $binary, not built: each of its tests needs some of $(printf '%s; ' "${what[@]}" | sed 's/; $//')"
done

elapsed=$((SECONDS - start))
printf '== %s in %d min %02d s\n' "$([ $status -eq 0 ] && echo "Passed" || echo "FAILED")" $((elapsed / 60)) \
    $((elapsed % 60))
exit $status
