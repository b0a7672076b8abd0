#!/usr/bin/env bash
# The per-user installer under Wine, as one table of steps, each with what it
# must leave behind: a silent install into a fresh prefix (the program, its
# Start-menu shortcut and its uninstall entry in HKCU); the installed program
# started from that shortcut on an X server (Xvfb), its settings made beside
# it and French chosen through real input (xdotool); the installer run again
# over an older copy (the program replaced, French kept); a silent uninstall,
# as Apps > Installed apps runs it (program, shortcut and entry gone, the
# settings kept).
#   installer-run.sh <installer> <zip>
# The zip's mokran.exe is the one the installer must install.
set -euo pipefail
installer=$(realpath "$1")
zip=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
# shellcheck source=checks.sh
source "$here/checks.sh"
# shellcheck source=../desktop/session.sh
source "$here/../desktop/session.sh"

work=$(mktemp -d /tmp/mokran-installer.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all LC_ALL=C.UTF-8
# No Mono and no Gecko to install; no menu entries made on this machine from
# the program's shortcut.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
program=
cleanup() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    "$wineserver" -k 2>/dev/null || true
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb
export DISPLAY=$XVFB_DISPLAY

unzip -q "$zip" -d "$work/zip"
zip_exe=$(find "$work/zip" -name mokran.exe)
info=$(version_info "$zip_exe")
product=$(version_string "$info" ProductName)
version=$(version_string "$info" ProductVersion)
publisher=$(version_string "$info" CompanyName)
if [ -z "$product" ] || [ -z "$version" ]; then
    echo "FAIL: the zip's mokran.exe names no product or version" >&2
    exit 1
fi

"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w

# Where Windows puts a user's programs and Start menu, as the prefix says.
win_env() { "$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
unix_path() { "$wine" winepath -u "$1" 2>/dev/null; }
folder_win="$(win_env LOCALAPPDATA)\\Programs\\$product"
folder=$(unix_path "$folder_win")
shortcut=$(unix_path "$(win_env APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\$product.lnk")
uninstall='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# The uninstall entry whose DisplayName is the product's ("" when none).
entry() {
    local key
    while IFS= read -r key; do
        if [ "$(reg_value "$key" DisplayName)" = "$product" ]; then
            echo "$key"
            return
        fi
    done < <("$wine" reg query "$uninstall" 2>/dev/null | tr -d '\r' | grep '^HKEY_CURRENT_USER\\.*\\Uninstall\\')
}
# reg_value <key> <name>: a value of a registry key.
reg_value() {
    "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
listing() { (cd "$folder" 2>/dev/null && LC_ALL=C ls -A | paste -sd' '); }
same_as_zip() { if cmp -s "$zip_exe" "$folder/mokran.exe"; then echo "the zip's"; else echo "another"; fi; }
settings() {
    if [ ! -f "$folder/MOKRAN.cfg" ]; then
        echo "none"
    elif settings_bytes English | cmp -s - "$folder/MOKRAN.cfg"; then
        echo "English"
    elif settings_bytes French | cmp -s - "$folder/MOKRAN.cfg"; then
        echo "French"
    else
        echo "other bytes"
    fi
}
# windows_shown <title> <count>: waits (at most 10 s) until <count> windows
# whose title matches <title> (a regular expression) are shown, and says how
# many there are then.
windows_shown() {
    local shown=0
    for _ in $(seq 100); do
        shown=$({ xdotool search --onlyvisible --name "$1" 2>/dev/null || true; } | wc -l)
        [ "$shown" -eq "$2" ] && break
        sleep 0.1
    done
    echo "$shown"
}
# press <key> <title>: the key, typed into the last shown window whose title
# matches <title>.
press() {
    local window
    window=$({ xdotool search --onlyvisible --name "$2" 2>/dev/null || true; } | tail -1)
    if [ -n "$window" ]; then
        xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null || true
        sleep 0.3
    fi
    xdotool key "$1"
    sleep 0.5
}
# wine_idle: waits (at most a minute) until no program runs in the prefix.
wine_idle() {
    timeout 60 "$wineserver" -w || echo "FAIL: programs still running in the prefix after a minute" >&2
}
install() {
    local status=0
    "$wine" "$installer" /S >/dev/null 2>&1 || status=$?
    wine_idle
    echo "$status"
}

echo "== The installer under Wine ($(basename "$installer"))"
step "silent install into a fresh prefix"
row "exit status" 0 "$(install)"
row "its files in %LOCALAPPDATA%\\Programs\\$product" "LICENSE.txt README.txt Uninstall.exe mokran.exe" "$(listing)"
row "mokran.exe" "the zip's" "$(same_as_zip)"
row "Start-menu shortcut" "$product.lnk" "$(basename "$(ls "$shortcut" 2>/dev/null)")"
key=$(entry)
row "uninstall entry in HKCU, DisplayName" "$product" "$(reg_value "$key" DisplayName)"
row "DisplayVersion" "$version" "$(reg_value "$key" DisplayVersion)"
row "Publisher" "$publisher" "$(reg_value "$key" Publisher)"
row "DisplayIcon" "$folder_win\\mokran.exe,0" "$(reg_value "$key" DisplayIcon)"
row "InstallLocation" "$folder_win" "$(reg_value "$key" InstallLocation)"
row "QuietUninstallString" "\"$folder_win\\Uninstall.exe\" /S" "$(reg_value "$key" QuietUninstallString)"
# The size Windows shows, in KiB: the folder's files, to 1 KiB per file.
size=$(reg_value "$key" EstimatedSize)
kib=$(($(cat "$folder"/* | wc -c) / 1024))
files=$(find "$folder" -type f | wc -l)
row "EstimatedSize (KiB, the files' to 1 per file)" "yes" \
    "$([ -n "$size" ] && [ $((size)) -ge $((kib - files)) ] && [ $((size)) -le $((kib + files)) ] && echo yes || echo "$size for $kib KiB")"

step "the installed program, started from its Start-menu shortcut"
# Wine's start opens the shortcut as Explorer would and returns; the program
# is then found by its command line, the installed .exe's Windows path.
"$wine" start /unix "$shortcut" >/dev/null 2>&1 || true
window=
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name "^$product\$" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
program=$(pgrep -f -x "${folder_win//\\/\\\\}\\\\mokran\\.exe" | head -1 || true)
row "its window" "shown" "$([ -n "$window" ] && echo shown || echo "not shown")"
row "its settings, beside it" "English" "$(settings)"
if [ -n "$window" ]; then
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    sleep 1
    # Language > Français, then Alt+F4: Windows' own close of the window.
    xdotool key --window "$window" alt+l
    sleep 0.5
    xdotool key f
    sleep 1
    xdotool key --window "$window" alt+F4
fi
ended="not started"
if [ -n "$program" ]; then
    for _ in $(seq 100); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program" 2>/dev/null; then
        ended="still running"
        kill "$program" 2>/dev/null || true
    else
        ended="ended"
    fi
fi
program=
row "French chosen, Alt+F4: the program" "ended" "$ended"
row "French chosen, Alt+F4: its settings" "French" "$(settings)"
wine_idle

step "the installer run again, over an older copy"
printf 'an older mokran.exe' >"$folder/mokran.exe"
row "exit status" 0 "$(install)"
row "mokran.exe" "the zip's" "$(same_as_zip)"
row "its settings" "French" "$(settings)"
row "its files" "LICENSE.txt MOKRAN.cfg README.txt Uninstall.exe mokran.exe" "$(listing)"
key=$(entry)
row "one uninstall entry" "$product $version" "$(reg_value "$key" DisplayName) $(reg_value "$key" DisplayVersion)"

step "silent uninstall, as Installed apps runs it (QuietUninstallString)"
# QuietUninstallString: the uninstaller's Windows path in quotes, then /S.
quiet=$(reg_value "$key" QuietUninstallString)
uninstaller=$(sed -n 's/^"\(.*\)" \/S$/\1/p' <<<"$quiet")
status=0
"$wine" "$uninstaller" /S >/dev/null 2>&1 || status=$?
# The uninstaller goes on from a copy of itself in the temporary folder.
wine_idle
row "exit status" 0 "$status"
row "what is left in the folder" "MOKRAN.cfg" "$(listing)"
row "its settings" "French" "$(settings)"
row "Start-menu shortcut" "gone" "$([ -e "$shortcut" ] && echo "still there" || echo gone)"
row "uninstall entry" "gone" "$([ -n "$(entry)" ] && echo "still there" || echo gone)"

step "installed again, then uninstalled from its window, Yes to removing the settings"
row "exit status of the install" 0 "$(install)"
# UninstallString: the uninstaller's Windows path in quotes. Its window and
# its question are both captioned "<product> Uninstall" (the window with a
# blank at the end).
key=$(entry)
uninstaller=$(sed -n 's/^"\(.*\)"$/\1/p' <<<"$(reg_value "$key" UninstallString)")
title="^$product Uninstall ?\$"
"$wine" "$uninstaller" >/dev/null 2>&1 &
# Its confirmation page: Enter presses Uninstall; the question: Y answers Yes;
# the last page: Enter presses Close.
shown=$(windows_shown "$title" 1)
row "its window" 1 "$shown"
press Return "$title"
shown=$(windows_shown "$title" 2)
row "its question, over it" 2 "$shown"
press y "$title"
# The last page's Close button takes Enter once the uninstall has ended: the
# folder is gone then.
for _ in $(seq 100); do
    [ ! -e "$folder" ] && break
    sleep 0.1
done
sleep 1
press Return "$title"
shown=$(windows_shown "$title" 0)
row "its windows, closed" 0 "$shown"
wine_idle
row "the folder" "gone" "$([ -e "$folder" ] && echo "still there: $(listing)" || echo gone)"
row "Start-menu shortcut" "gone" "$([ -e "$shortcut" ] && echo "still there" || echo gone)"
row "uninstall entry" "gone" "$([ -n "$(entry)" ] && echo "still there" || echo gone)"
rows_end "The installer under Wine"
