#!/usr/bin/env bash
# The real, unchanged mokran.exe from the portable zip, under Wine on an X
# server (Xvfb) with Qt's Windows platform plugin, driven through real input
# (xdotool): it starts and lists the drives of the Wine prefix that
# tests/windows/run.sh made (a labelled volume, a network drive among them),
# a creation run is made on a mapped drive, French is chosen, the window is
# closed with Alt+F4 (Windows' own close: WM_CLOSE), and MOKRAN.cfg beside the
# .exe holds the language. Run by tests/windows/run.sh inside its prefix:
#   desktop-run.sh <zip> [screenshot.png]
set -euo pipefail
zip=$1
screenshot=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
fixture=${MOKRAN_WINE_FIXTURE:?run by tests/windows/run.sh}
wine=/usr/lib/wine/wine64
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
target=$fixture/plain # the drive the run makes its folders on (d:)
rm -rf "${target:?}"/*

start_xvfb
program=
cleanup() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    stop_xvfb
}
trap cleanup EXIT
export DISPLAY=$XVFB_DISPLAY

# Started from the labelled volume (l:), so that is the listed drive at first.
(cd "$fixture/labelled" && exec env QT_QPA_PLATFORM=windows "$wine" "$exe" >/dev/null 2>&1) &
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
# r:, s:, t: (fixed and network drives only). Their places in the window
# follow from the layout: the list starts below the option strip.
eval "$(xdotool getwindowgeometry --shell "$window")"
click_at() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.5
}
# d: is the second icon. Not yet checked against a picture of the window:
# the place is the layout's (menu bar, tool bar of 61 and option strip of 36
# pixels above the list; icons on a grid about 100 pixels wide) plus Wine's
# own caption bar, drawn inside the X window when no window manager runs.
drive_x=${MOKRAN_DRIVE_X:-150}
drive_y=${MOKRAN_DRIVE_Y:-200}
click_at "$drive_x" "$drive_y"

# Actions > Create directories, confirmed with Enter, the completion box
# closed with Enter: the whole run through the keyboard.
xdotool key --window "$window" alt+c
sleep 0.5
xdotool key c
sleep 1
xdotool key Return
sleep 1
made=""
for _ in $(seq 50); do
    made=$(cd "$target" && ls -d SONG D1 D2 D3 D4 D5 D6 D7 IN 2>/dev/null | wc -l)
    [ "$made" -eq 9 ] && break
    sleep 0.1
done
[ "$made" -eq 9 ] || fail "the creation run made $made of the 9 default folders on d: ($(ls "$target"))"
sleep 0.5
xdotool key Return
sleep 1

# Language > Français.
xdotool key --window "$window" alt+l
sleep 0.5
xdotool key f
sleep 1
if [ -n "$screenshot" ]; then
    import -window root "$screenshot"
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
echo "mokran.exe under Wine: window shown, 9 folders made on d:, French kept in MOKRAN.cfg beside the .exe"
