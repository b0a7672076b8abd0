#!/usr/bin/env bash
# The per-user installer under Wine, as one table of steps, each with what it
# must leave behind: a silent install into a fresh prefix (the program, its
# Start-menu shortcut and its uninstall entry in HKCU); the installed program
# started from that shortcut on an X server (Xvfb), its settings made beside
# it and French chosen through real input (xdotool); the installer run again
# over an older copy (the program replaced, French kept); its window over the
# same version (a repair), over an older one (an upgrade, from which version
# in its title, the program started from its last page, French kept) and over
# a newer one (asked first; never silently); a silent uninstall, as Apps >
# Installed apps runs it (program, shortcut and entry gone, the settings
# kept); an install through its window into a folder typed on its folder
# page, the program started from its last page; and uninstalls from the
# uninstaller's window, keeping the settings (it then says where they are) or
# removing them.
#   installer-run.sh <installer> <zip>
# The zip's mokran.exe is the one the installer must install. An installed
# older or newer version is what its uninstall entry says: the installer
# knows another version by it alone.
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
# window_shown <title> [other than...]: waits (at most 30 s) for a shown
# window whose title matches <title> (a regular expression), other than the
# windows given, and says its id ("" when none came).
window_shown() {
    local title=$1 id
    shift
    for _ in $(seq 300); do
        id=$({ xdotool search --onlyvisible --name "$title" 2>/dev/null || true; } | grep -vxF -e none "${@/#/-e}" | tail -1)
        if [ -n "$id" ]; then
            echo "$id"
            return
        fi
        sleep 0.1
    done
}
# title_of <window id>: its title ("no window" without one).
title_of() {
    if [ -n "$1" ]; then xdotool getwindowname "$1" 2>/dev/null; else echo "no window"; fi
}
# key_to <window id> <key>...: the keys, typed into that window while it is
# there.
key_to() {
    local window=$1 typed
    shift
    for typed in "$@"; do
        xdotool getwindowname "$window" >/dev/null 2>&1 || return 0
        xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null || true
        sleep 0.3
        xdotool key "$typed"
        sleep 0.7
    done
}
# finish <window id>: Return to the installer's window every 2 s until it
# closes (at most 2 minutes): on its last page Return is Finish; while it
# installs, Return does nothing.
finish() {
    [ -n "$1" ] || return 0
    for _ in $(seq 60); do
        xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        key_to "$1" Return
        sleep 1.3
    done
}
# the_program_closed <window id>: Alt+F4 to the program's window (Windows' own
# close), and says "ended" once no program runs in the prefix.
the_program_closed() {
    [ -n "$1" ] || { echo "not started"; return; }
    key_to "$1" alt+F4
    if timeout 30 "$wineserver" -w; then echo ended; else echo "still running"; fi
}
# set_installed_version <version>: the uninstall entry made to say another
# version is installed.
set_installed_version() {
    "$wine" reg add "$(entry)" /v DisplayVersion /d "$1" /f >/dev/null 2>&1
}
program_title="^$product\$"
setup_title="^$product.* Setup"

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

step "its window, the same version installed: a repair"
"$wine" "$installer" >/dev/null 2>&1 &
window=$(window_shown "$setup_title")
row "its title" "$product $version Setup: repair" "$(title_of "$window")"
# Escape cancels on its first page; nothing is done.
[ -z "$window" ] || key_to "$window" Escape
wine_idle
row "its files, as they were" "LICENSE.txt MOKRAN.cfg README.txt Uninstall.exe mokran.exe" "$(listing)"

step "its window, an older version installed: an upgrade"
# The version before this one: its last number one less (1.03 after 1.04).
older=$(awk -F. -v OFS=. '{ n = $NF; w = length(n); n = sprintf("%0" w "d", n - 1); $NF = n; print }' <<<"$version")
case $older in *-*) older=0.1 ;; esac
set_installed_version "$older"
printf 'an older mokran.exe' >"$folder/mokran.exe"
"$wine" "$installer" >/dev/null 2>&1 &
window=$(window_shown "$setup_title")
row "its title: from which version" "$product $version Setup: upgrade from $older" "$(title_of "$window")"
# Its first page, then the license (I Agree): no folder page, the program is
# upgraded where it is; then the last page, Finish, with "start now" ticked.
[ -z "$window" ] || key_to "$window" Return Return
finish "$window"
started=$(window_shown "$program_title")
row "the program, started from its last page" "shown" "$([ -n "$started" ] && echo shown || echo "not shown")"
row "the program then closed" "ended" "$(the_program_closed "$started")"
row "mokran.exe" "the zip's" "$(same_as_zip)"
row "its settings" "French" "$(settings)"
key=$(entry)
row "the uninstall entry's version" "$version" "$(reg_value "$key" DisplayVersion)"

step "a newer version installed: going back is asked first"
set_installed_version 99.0
printf 'a newer mokran.exe' >"$folder/mokran.exe"
status=0
"$wine" "$installer" /S >/dev/null 2>&1 || status=$?
wine_idle
row "silent: exit status (stopped)" 2 "$status"
row "silent: mokran.exe" "the newer one" \
    "$([ "$(cat "$folder/mokran.exe")" = "a newer mokran.exe" ] && echo "the newer one" || echo "replaced")"
"$wine" "$installer" >/dev/null 2>&1 &
question=$(window_shown "$setup_title")
row "its question" "shown" "$([ -n "$question" ] && echo shown || echo "not shown")"
[ -z "$question" ] || key_to "$question" n
wine_idle
row "No: mokran.exe" "the newer one" \
    "$([ "$(cat "$folder/mokran.exe")" = "a newer mokran.exe" ] && echo "the newer one" || echo "replaced")"
row "No: the uninstall entry's version" "99.0" "$(reg_value "$(entry)" DisplayVersion)"
"$wine" "$installer" >/dev/null 2>&1 &
question=$(window_shown "$setup_title")
[ -z "$question" ] || key_to "$question" y
window=$(window_shown "$setup_title" "$question")
row "Yes: its title" "$product $version Setup: back from 99.0" "$(title_of "$window")"
# Going on from there is an install as any other; cancelled on its first page.
[ -z "$window" ] || key_to "$window" Escape
wine_idle
set_installed_version "$version"
cp "$zip_exe" "$folder/mokran.exe"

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

step "installed through its window, into a folder typed on its folder page"
chosen_win='C:\Tools\Quazel'
chosen=$(unix_path "$chosen_win")
"$wine" "$installer" >/dev/null 2>&1 &
window=$(window_shown "$setup_title")
row "its title" "$product Setup" "$(title_of "$window")"
# Its first page, the license (I Agree), then the folder page, whose field
# holds the folder, all of it selected: typed over, then Install.
if [ -n "$window" ]; then
    key_to "$window" Return Return
    sleep 1
    xdotool type --delay 30 "$chosen_win"
    key_to "$window" Return
fi
# Finish, with "start now" ticked.
finish "$window"
started=$(window_shown "$program_title")
row "the program, started from its last page" "shown" "$([ -n "$started" ] && echo shown || echo "not shown")"
row "the program then closed" "ended" "$(the_program_closed "$started")"
row "its files, in the folder typed" "LICENSE.txt MOKRAN.cfg README.txt Uninstall.exe mokran.exe" \
    "$(cd "$chosen" 2>/dev/null && LC_ALL=C ls -A | paste -sd' ')"
key=$(entry)
row "InstallLocation" "$chosen_win" "$(reg_value "$key" InstallLocation)"
row "Start-menu shortcut" "$product.lnk" "$(basename "$(ls "$shortcut" 2>/dev/null)")"

step "uninstalled from its window, No to removing the settings"
uninstaller=$(sed -n 's/^"\(.*\)"$/\1/p' <<<"$(reg_value "$key" UninstallString)")
title="^$product Uninstall ?\$"
"$wine" "$uninstaller" >/dev/null 2>&1 &
window=$(window_shown "$title")
[ -z "$window" ] || key_to "$window" Return
question=$(window_shown "$title" "$window")
row "its question" "shown" "$([ -n "$question" ] && echo shown || echo "not shown")"
[ -z "$question" ] || key_to "$question" n
# Then its word on what it kept, a box of its own over its window.
told=$(window_shown "$title" "$window" "$question")
row "its word on the kept settings" "shown" "$([ -n "$told" ] && echo shown || echo "not shown")"
[ -z "$told" ] || key_to "$told" Return
for _ in $(seq 100); do
    [ ! -e "$chosen/Uninstall.exe" ] && break
    sleep 0.1
done
sleep 1
[ -z "$window" ] || key_to "$window" Return
wine_idle
row "what is left in the folder" "MOKRAN.cfg" "$(cd "$chosen" 2>/dev/null && LC_ALL=C ls -A | paste -sd' ')"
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
