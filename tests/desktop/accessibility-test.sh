#!/usr/bin/env bash
# The window as a screen reader reads it: the real program under Xvfb, with a
# D-Bus session and the AT-SPI registry it starts, read by accessibility.py
# in English and then in French.
#   accessibility-test.sh <mokran executable> <probe plugin folder>
# Exits 77 (skipped) when a tool is missing, except under CI, where it fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/session.sh"
exe=$1 probe=$(cd "$2" && pwd)

missing() {
    echo "$1 is missing (scripts/setup.sh installs it)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
}
for tool in Xvfb dbus-daemon; do
    command -v "$tool" >/dev/null || missing "$tool"
done
# Debian's own Python, which has the GObject bindings (not one earlier in PATH).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || missing "AT-SPI for Python (gir1.2-atspi-2.0)"

work=$(mktemp -d)
bus_pid=
program=
cleanup() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus-pid"
bus_pid=$(cat "$work/bus-pid")
DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

mkdir "$work/app"
cp "$exe" "$work/app/mokran"
report=$work/report
status=0
for language in English French; do
    settings_bytes "$language" >"$work/app/MOKRAN.cfg"
    hold=$work/hold-$language
    run_probed x11 "$probe" "$report" "$work/app/mokran" MOKRAN_PROBE_HOLD="$hold" \
        DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 &
    program=$!
    for _ in $(seq 300); do
        grep -qx "exposed=1" "$report" 2>/dev/null && break
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    echo "$language:"
    "$python" "$here/accessibility.py" "$language" / || status=1
    touch "$hold"
    wait "$program" || { echo "FAIL: the program ended with status $?" >&2; status=1; }
    program=
done
[ "$status" -eq 0 ] && echo "The accessibility tree names the lists and the number field in both languages."
exit "$status"
