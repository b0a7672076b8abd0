#!/usr/bin/env bash
# The Debian package end to end: builds it (scripts/package.sh), lints and
# validates it, installs it, starts the installed program in a headless
# Wayland session with a fresh HOME and checks where its settings file goes
# and that nothing is written under /usr, then removes the package again.
# Runs as root (it installs a package). Uses the probe plugin of the test
# build (tests/desktop/Probe.cpp), which stands in for the user:
#   scripts/package-test.sh [probe folder, by default build-test/tests/probe]
# When mokran is already installed on this machine, the installing part is
# skipped and that installation is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
. tests/desktop/session.sh
probe=$(cd "${1:-build-test/tests/probe}" && pwd)
[ -f "$probe/generic/libmokranprobe.so" ] || { echo "no probe plugin in $probe: build the tests first" >&2; exit 1; }

work=$(mktemp -d)
installed_here=0
readonly_mount=
cleanup() {
    stop_weston
    [ -z "$readonly_mount" ] || umount "$readonly_mount" 2>/dev/null || true
    if [ "$installed_here" -eq 1 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq mokran >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

echo "== Building the package"
scripts/package.sh | tee "$work/package.log"
deb=$(tail -1 "$work/package.log")
[ -f "$deb" ] || fail "package.sh did not end with the package's path"

echo "== Checking it"
# Kept warnings would be named here with --suppress-tags; there are none.
lintian --fail-on error,warning "$deb"
dpkg-deb -x "$deb" "$work/unpacked"
app_id=$(basename "$work"/unpacked/usr/share/applications/*.desktop .desktop)
desktop-file-validate "$work/unpacked/usr/share/applications/$app_id.desktop"
appstreamcli validate --pedantic --no-net "$work/unpacked/usr/share/metainfo/$app_id.metainfo.xml"
# The launcher and the software centre name the program by its window title,
# and a search for the program's own name finds it.
grep -qx "Name=Quazel Directory Creator" "$work/unpacked/usr/share/applications/$app_id.desktop" \
    || fail "the desktop entry is not named Quazel Directory Creator"
grep -q "^Keywords=\(.*;\)\?mokran;" "$work/unpacked/usr/share/applications/$app_id.desktop" \
    || fail "the desktop entry's keywords lack mokran"
grep -q "<name>Quazel Directory Creator</name>" "$work/unpacked/usr/share/metainfo/$app_id.metainfo.xml" \
    || fail "the AppStream name is not Quazel Directory Creator"
grep -q "<keyword>mokran</keyword>" "$work/unpacked/usr/share/metainfo/$app_id.metainfo.xml" \
    || fail "the AppStream keywords lack mokran"
grep -q "<project_license>MIT</project_license>" "$work/unpacked/usr/share/metainfo/$app_id.metainfo.xml" \
    || fail "the AppStream project_license is not MIT"
grep -q "^License: Expat" "$work/unpacked/usr/share/doc/mokran/copyright" || fail "the copyright file does not say MIT"
# No placeholder address in the package's fields, metadata, man page or
# documents: what a default build leaves unset is left out. The About box's
# own text, in the program, is the one place it may be.
placeholders=$({
    dpkg-deb -f "$deb"
    find "$work/unpacked" -type f ! -path '*/usr/bin/*' -name '*.gz' -exec zcat {} +
    find "$work/unpacked" -type f ! -path '*/usr/bin/*' ! -name '*.gz' ! -name '*.png' -exec cat {} +
} | grep -i 'example\.org' || true)
[ -z "$placeholders" ] || fail "the package names a placeholder address: $placeholders"
# An Arial-metric font is a dependency; the Wayland plugin is recommended, not
# needed on an X11-only system.
dpkg-deb -f "$deb" Depends | grep -q "fonts-liberation2 | fonts-liberation" \
    || fail "the package does not depend on an Arial-metric font"
dpkg-deb -f "$deb" Depends | grep -qw qt6-wayland && fail "qt6-wayland is a dependency, not a recommendation"
dpkg-deb -f "$deb" Recommends | grep -qw qt6-wayland || fail "the package does not recommend qt6-wayland"
# Every file carries the date of the last commit.
epoch=$(git log -1 --format=%ct 2>/dev/null || true)
if [ -n "$epoch" ]; then
    stamp_date=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
    other_dates=$(TZ=UTC dpkg-deb -c "$deb" | awk -v d="$stamp_date" '$4 " " $5 != d' | head -5)
    [ -z "$other_dates" ] || fail "files not dated $stamp_date (the last commit): $other_dates"
fi
# The man page tells the keys, where to report bugs and what to read next.
man_page=$work/unpacked/usr/share/man/man1/mokran.1.gz
for section in "SEE ALSO" BUGS KEYS; do
    zcat "$man_page" | grep -q "^\.SH \"\?$section" || fail "the man page has no $section section"
done
for size in 16 22 24 32 48 64 128 256; do
    [ -f "$work/unpacked/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" ] || fail "no ${size}x${size} icon"
done
[ -f "$work/unpacked/usr/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"

start_weston
report=$work/report
# run_installed <program> <HOME> [env assignments ...]: a Wayland session
# with that HOME; the program must end on its own, with status 0.
run_installed() {
    local program=$1 home=$2 status=0
    shift 2
    run_probed wayland "$probe" "$report" "$program" HOME="$home" "$@" || status=$?
    [ "$status" -eq 0 ] || { cat "$report" >&2 || true; fail "$program ended with status $status"; }
}
expect_clean_run() {
    expect_report "$report" platform=wayland "app_id=$app_id" exposed=1 closing quit
    if grep -q '^box=' "$report"; then
        grep '^box=' "$report" >&2
        fail "a message box came up"
    fi
}

echo "== A copy unpacked elsewhere keeps its settings beside itself"
mkdir "$work/home-unpacked"
run_installed "$work/unpacked/usr/bin/mokran" "$work/home-unpacked"
expect_clean_run
expect_settings "$work/unpacked/usr/bin/MOKRAN.cfg" English
[ -z "$(ls -A "$work/home-unpacked")" ] || fail "the unpacked copy wrote into HOME: $(ls -A "$work/home-unpacked")"

if dpkg-query -W -f='${Status}' mokran 2>/dev/null | grep -q "install ok installed"; then
    echo "mokran is installed on this machine already: the installed program's checks are skipped"
    echo "Package built and checked: $deb"
    exit 0
fi

echo "== Installing it"
installed_here=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' >"$work/files"
stamp=$work/stamp
touch "$stamp"

echo "== The installed program keeps its settings in the user's configuration folder"
# A fresh HOME: no ~/.config yet.
home=$work/home
mkdir "$home"
run_installed /usr/bin/mokran "$home"
expect_clean_run
expect_report "$report" "title=Quazel Directory Creator"
expect_settings "$home/.config/mokran/MOKRAN.cfg" English
[ "$(find "$home" -mindepth 1 -name MOKRAN.cfg)" = "$home/.config/mokran/MOKRAN.cfg" ] \
    || fail "settings files in HOME: $(find "$home" -name MOKRAN.cfg)"
# The French chosen there is read back at the next start and written again.
{ settings_bytes French; printf 'left over\r\n'; } >"$home/.config/mokran/MOKRAN.cfg"
run_installed /usr/bin/mokran "$home"
expect_clean_run
expect_settings "$home/.config/mokran/MOKRAN.cfg" French

echo "== XDG_CONFIG_HOME, and what a bad one falls back to"
home=$work/home-xdg
mkdir "$home"
run_installed /usr/bin/mokran "$home" XDG_CONFIG_HOME="$work/config"
expect_clean_run
expect_settings "$work/config/mokran/MOKRAN.cfg" English
[ ! -e "$home/.config" ] || fail "with XDG_CONFIG_HOME set, ~/.config was made"
mkdir "$work/cwd"
(cd "$work/cwd" && run_installed /usr/bin/mokran "$home" XDG_CONFIG_HOME=relative/config)
expect_clean_run
expect_settings "$home/.config/mokran/MOKRAN.cfg" English
[ -z "$(ls -A "$work/cwd")" ] || fail "a relative XDG_CONFIG_HOME put files in the current folder"

echo "== An unwritable configuration folder: the error box at start, the window with its drives, and the program ends"
readonly_mount=$work/readonly
mkdir "$readonly_mount"
if mount -t tmpfs -o size=1m tmpfs "$readonly_mount" 2>/dev/null; then
    mkdir "$readonly_mount/mokran"
    mount -o remount,ro "$readonly_mount"
    run_installed /usr/bin/mokran "$work/home" XDG_CONFIG_HOME="$readonly_mount"
    # In this order: the box at start, the window, the close. The file was
    # never made, so the close leaves it alone and says nothing more.
    [ "$(grep -E '^(box=|exposed=|closing|quit)' "$report" | tr '\n' ' ')" = \
      "box=Mokran|Erreur E/S 19.|critical exposed=1 closing quit " ] \
        || { cat "$report" >&2; fail "expected the write-protected error box at start only"; }
    # A settings failure costs the session nothing else: the drives are listed.
    grep -q '^drives=[1-9]' "$report" || { cat "$report" >&2; fail "no drives listed after the settings' box"; }
    umount "$readonly_mount"
    readonly_mount=
else
    echo "cannot mount a tmpfs here: skipped"
fi

echo "== Nothing was written under /usr"
[ ! -e /usr/bin/MOKRAN.cfg ] || fail "/usr/bin/MOKRAN.cfg was written"
written=$(find /usr -newer "$stamp" 2>/dev/null | head -20)
[ -z "$written" ] || fail "written under /usr while the program ran: $written"
stop_weston

echo "== Removing it"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq mokran >/dev/null
installed_here=0
! dpkg-query -W -f='${Status}' mokran 2>/dev/null | grep -q "install ok installed" || fail "mokran is still installed"
while read -r file; do
    [ ! -e "$file" ] || fail "$file is left after removing the package"
done <"$work/files"
echo "Package built, checked, installed, run and removed: $deb"
