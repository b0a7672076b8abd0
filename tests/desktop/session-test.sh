#!/usr/bin/env bash
# The real program in a Wayland session (weston's headless back end) and in an
# X11 session (Xvfb), each server started and stopped here: the window maps
# with the drive list, tells the desktop the id its launcher has, keeps its
# caption, and closes writing the settings file beside the executable.
#   session-test.sh <mokran executable> <probe plugin folder> <desktop entry>
# Exits 77 (skipped) when weston or Xvfb is missing; under CI (CI=true), where
# the set-up installed them, that is a failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/session.sh"
exe=$1 probe=$(cd "$2" && pwd) entry=$3

for tool in weston Xvfb xwininfo xprop; do
    if ! command -v "$tool" >/dev/null; then
        if [ "${CI:-}" = true ]; then
            echo "FAIL: $tool is missing (scripts/setup.sh installs it)" >&2
            exit 1
        fi
        echo "$tool is missing (scripts/setup.sh installs it): skipped"
        exit 77
    fi
done

app_id=$(basename "$entry" .desktop)
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
title="Quazel Directory Creator"

work=$(mktemp -d)
cleanup() {
    stop_weston
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

# A copy of the program in a folder of its own, so its settings file lands there.
mkdir "$work/app"
cp "$exe" "$work/app/mokran"
report=$work/report
expect_window() {
    expect_report "$report" "platform=$1" "app_id=$app_id" "title=$title" "exposed=1" closing quit
    if grep -q '^box=' "$report"; then
        echo "FAIL: a message box came up:" >&2
        grep '^box=' "$report" >&2
        return 1
    fi
    # The drive list: "/" is c:, shown with its icon.
    local drives
    drives=$(sed -n 's/^drives=//p' "$report")
    if [ "${drives:-0}" -lt 1 ] || [ "$(sed -n 's/^drive=//p' "$report" | head -1 | cut -c1-2)" != "c:" ]; then
        echo "FAIL: the drive list does not start with c:" >&2
        cat "$report" >&2
        return 1
    fi
}

echo "Wayland: first start, under weston"
start_weston
status=0
run_probed wayland "$probe" "$report" "$work/app/mokran" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the program ended with status $status" >&2; cat "$report" >&2 || true; exit 1; }
expect_window wayland
expect_settings "$work/app/MOKRAN.cfg" English
# What the compositor got: a toplevel with the launcher's id and the caption
# whose surface it put on its output: the window mapped.
awk -v id="$app_id" -v title="$title" '
    function object(kind) { match($0, kind "@[0-9]+"); return substr($0, RSTART, RLENGTH) }
    / rq xdg_wm_base@[0-9]+\.get_xdg_surface\(/ { surface[object("xdg_surface")] = object("wl_surface") }
    / rq xdg_surface@[0-9]+\.get_toplevel\(/ { toplevel_surface[object("xdg_toplevel")] = surface[object("xdg_surface")] }
    index($0, ".set_title(\"" title "\")") { titled[object("xdg_toplevel")] = 1 }
    index($0, ".set_app_id(\"" id "\")") { t = object("xdg_toplevel"); if (titled[t]) window = toplevel_surface[t] }
    window != "" && index($0, " ev " window ".enter(wl_output@") { mapped = 1 }
    END { exit !mapped }
' "$WESTON_LOG" || {
    echo "FAIL: weston did not map a toplevel \"$app_id\" titled \"$title\"; its protocol log:" >&2
    grep -E 'xdg_|wl_surface' "$WESTON_LOG" | tail -40 >&2
    exit 1
}
stop_weston

echo "X11: a start in French, under Xvfb"
start_xvfb
{ settings_bytes French; printf 'left over\r\n'; } >"$work/app/MOKRAN.cfg"
hold=$work/hold
rm -f "$report"
run_probed x11 "$probe" "$report" "$work/app/mokran" MOKRAN_PROBE_HOLD="$hold" &
program=$!
for i in $(seq 300); do
    grep -qx "exposed=1" "$report" 2>/dev/null && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
# What the X server has: a viewable window with the caption whose class is the
# one the desktop entry names.
window=$(DISPLAY=$XVFB_DISPLAY xwininfo -root -tree | awk -v t="\"$title\":" 'index($0, t) { print $1; exit }')
x11_ok=1
if [ -z "$window" ]; then
    echo "FAIL: no window titled \"$title\" on the X server" >&2
    x11_ok=0
else
    DISPLAY=$XVFB_DISPLAY xwininfo -id "$window" | grep -q "Map State: IsViewable" \
        || { echo "FAIL: the window is not viewable" >&2; x11_ok=0; }
    class=$(DISPLAY=$XVFB_DISPLAY xprop -id "$window" WM_CLASS | sed -n 's/.*= "\(.*\)", "\(.*\)"$/\2/p')
    [ "$class" = "$wm_class" ] \
        || { echo "FAIL: WM_CLASS class \"$class\", the desktop entry says \"$wm_class\"" >&2; x11_ok=0; }
    # The program's own icon, which window managers and Alt+Tab show.
    # Read whole before it is looked at: grep -q stops at the first line, and
    # xprop, still writing the icon's pixels, would fail the pipe.
    icon=$(DISPLAY=$XVFB_DISPLAY xprop -id "$window" _NET_WM_ICON)
    [[ $icon == "_NET_WM_ICON(CARDINAL) = "* ]] \
        || { echo "FAIL: the window has no icon (_NET_WM_ICON)" >&2; x11_ok=0; }
fi
touch "$hold"
status=0
wait "$program" || status=$?
[ "$x11_ok" -eq 1 ] || exit 1
[ "$status" -eq 0 ] || { echo "FAIL: the program ended with status $status" >&2; cat "$report" >&2 || true; exit 1; }
expect_window xcb
expect_settings "$work/app/MOKRAN.cfg" French
stop_xvfb
echo "The window maps, carries its launcher's id and closes writing the settings, on Wayland and on X11."
