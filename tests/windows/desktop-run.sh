#!/usr/bin/env bash
# The real, unchanged mokran.exe from the portable zip, under Wine on an X
# server (Xvfb) with Qt's Windows platform plugin, driven through real input
# (xdotool): it starts and lists the drives of the Wine prefix that
# tests/windows/run.sh made, a creation run is made on a mapped folder, on a
# labelled volume and on a network drive, French is chosen, the window is
# closed with Alt+F4 (Windows' own close: WM_CLOSE), and MOKRAN.cfg beside the
# .exe holds the language. Run by tests/windows/run.sh inside its prefix:
#   desktop-run.sh <zip> [screenshot.png]
set -euo pipefail
zip=$1
screenshot=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
fixture=${MOKRAN_WINE_FIXTURE:?run by tests/windows/run.sh}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
# shellcheck source=../desktop/session.sh
source "$here/../desktop/session.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

app=$fixture/app
rm -rf "$app"
mkdir -p "$app"
unzip -q "$zip" -d "$app"
exe=$(find "$app" -name mokran.exe)
[ -n "$exe" ] || fail "no mokran.exe in $zip"
folder=$(dirname "$exe")

start_xvfb
program=
cleanup() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    stop_xvfb
}
trap cleanup EXIT
export DISPLAY=$XVFB_DISPLAY
# Wine's desktop process, started by the tests without a display, would keep
# every later window off the X server: the prefix's session starts again here.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w

# Started from the labelled volume (l:), so that is the listed drive at first.
(cd "$fixture/labelled" && exec "$wine" "$exe" >/dev/null 2>&1) &
program=$!

# A window of the program's title, shown (Wine maps it once it is painted).
window=
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^Quazel Directory Creator$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$program" 2>/dev/null || fail "mokran.exe ended before showing its window"
    sleep 0.1
done
[ -n "$window" ] || fail "no window of mokran.exe appeared within 30 s"
[ -f "$folder/MOKRAN.cfg" ] || fail "MOKRAN.cfg was not made beside the .exe at start-up"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 1

# The drive list's icons, in the order of their letters: c:, d:, l:, n:,
# r:, s:, t: (fixed and network drives only). The list starts below the
# menu bar, the tool bar (61 pixels) and the option strip (36); its icons sit
# on a grid 124 pixels wide (no window manager runs, so there is no caption
# bar above).
icon_x() { echo $((65 + 124 * $1)); }
icon_y=190

# wait_windows <title> <count> <what>: waits (at most 10 s) until exactly
# <count> windows of that title are shown; the boxes are windows of their own.
wait_windows() {
    local title=$1 count=$2 what=$3 shown
    for _ in $(seq 100); do
        shown=$({ xdotool search --onlyvisible --name "^$title\$" 2>/dev/null || true; } | wc -l)
        [ "$shown" -eq "$count" ] && return 0
        sleep 0.1
    done
    local id names=""
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null || true); do
        names+=" \"$(xdotool getwindowname "$id" 2>/dev/null || true)\""
    done
    fail "$what ($shown windows titled \"$title\", $count expected; shown:$names)"
}

# run_on <icon> <letter> <folder>: the drive's icon is clicked, and Actions >
# Create directories is confirmed with Enter and its completion box closed
# with Enter, all through real input; the drive's folder must then hold the
# nine default folders.
run_on() {
    local icon=$1 letter=$2 target=$3 made=0 name
    # Left by the tests before, they would make the run's work look done.
    for name in SONG D1 D2 D3 D4 D5 D6 D7 IN; do rm -rf "${target:?}/$name"; done
    xdotool mousemove --window "$window" "$(icon_x "$icon")" "$icon_y" click 1
    sleep 0.5
    xdotool key --window "$window" alt+c
    sleep 0.5
    xdotool key c
    wait_windows Confirmation 1 "no confirmation box for the run on $letter"
    xdotool key Return
    wait_windows Confirmation 0 "the confirmation box of the run on $letter did not close"
    for _ in $(seq 100); do
        made=0
        for name in SONG D1 D2 D3 D4 D5 D6 D7 IN; do
            if [ -d "$target/$name" ]; then made=$((made + 1)); fi
        done
        [ "$made" -eq 9 ] && break
        sleep 0.1
    done
    [ "$made" -eq 9 ] || fail "the creation run made $made of the 9 default folders on $letter ($(ls "$target"))"
    wait_windows Information 1 "no completion box after the run on $letter"
    xdotool key Return
    wait_windows Information 0 "the completion box of the run on $letter did not close"
}
# A mapped folder, the labelled volume, the network drive.
run_on 1 d: "$fixture/plain"
run_on 2 l: "$fixture/labelled"
run_on 3 n: "$fixture/share"

# Language > Français.
xdotool key --window "$window" alt+l
sleep 0.5
xdotool key f
sleep 1
if [ -n "$screenshot" ]; then
    import -window "$window" "$screenshot"
fi

# Alt+F4: Windows' own close of the window.
xdotool key --window "$window" alt+F4
for _ in $(seq 100); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$program" 2>/dev/null; then
    fail "mokran.exe did not end after Alt+F4"
fi
wait "$program" || fail "mokran.exe ended with status $?"
program=
expect_settings "$folder/MOKRAN.cfg" French
echo "mokran.exe under Wine: window shown, the default folders made on d:, l: and n:, French kept in MOKRAN.cfg beside the .exe"
