#!/usr/bin/env bash
# Builds the program's tests for Windows with mingw-w64 and runs them under
# Wine in a fresh prefix, on drives made for them (see
# tests/windows/WineDrives.h): extra letters mapped in the prefix's
# dosdevices to folders and to small loop-mounted ext4 volumes. Needs root
# for the loop mounts.
#   MOKRAN_WINDOWS_QT=<prefix>  the Qt for Windows (scripts/build-qt-windows.sh
#                               prints it): the windows and their tests are
#                               built too and run on Qt's offscreen platform;
#                               without it, the layers below the windows only
#   MOKRAN_WINDOWS_ZIP=<zip>    the portable zip (scripts/package-windows.sh):
#                               its mokran.exe is then run under Wine on an X
#                               server through real input (desktop-run.sh);
#                               the zip, the installer beside it, their
#                               SHA256SUMS and the .exe's version information
#                               and manifest are checked (package-check.sh),
#                               both are made again signed with a throwaway
#                               certificate and their signatures verified
#                               (signing-check.sh), and the installer is run
#                               in a fresh prefix of its own (installer-run.sh)
#   MOKRAN_WINDOWS_INSTALLER=<exe>  the installer, when it is not beside the zip
#   MOKRAN_WINDOWS_SCREENSHOT=<png>  where that run keeps a picture of its window
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -n "${MOKRAN_WINDOWS_QT:-}" ]; then
    build=${MOKRAN_WINDOWS_BUILD:-build-windows-gui}
else
    build=${MOKRAN_WINDOWS_BUILD:-build-windows}
fi
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

options=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DMOKRAN_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ -n "${MOKRAN_WINDOWS_QT:-}" ]; then
    # Release, as scripts/package-windows.sh builds the zip's program: the
    # two can share a build folder.
    options=(-DCMAKE_TOOLCHAIN_FILE="$MOKRAN_WINDOWS_QT/lib/cmake/Qt6/qt.toolchain.cmake"
             -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DMOKRAN_GUI=ON
             -DCMAKE_BUILD_TYPE=Release)
fi
cmake -S . -B "$build" "${options[@]}" -DMOKRAN_BUILD_TESTS=ON -DMOKRAN_WERROR=ON
cmake --build "$build" -j"$(nproc)"

fixture=$(mktemp -d /tmp/mokran-wine.XXXXXX)
export WINEPREFIX="$fixture/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
mounts=()
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    for m in "${mounts[@]}"; do
        umount "$m" 2>/dev/null || umount -l "$m" || true
    done
    rm -rf "$fixture"
}
trap cleanup EXIT

"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w
dosdevices="$WINEPREFIX/dosdevices"

# volume NAME SIZE_MIB SERIAL [LABEL]: an ext4 volume mounted on $fixture/NAME.
# Wine keeps the serial number and label of such a volume in two files at
# its root (it reads them from the disk itself only for FAT, CD and DVD).
volume() {
    local name=$1 size=$2 serial=$3 label=${4:-}
    truncate -s "${size}M" "$fixture/$name.img"
    mkfs.ext4 -q -m 0 "$fixture/$name.img"
    mkdir "$fixture/$name"
    mount -o loop "$fixture/$name.img" "$fixture/$name"
    mounts+=("$fixture/$name")
    rmdir "$fixture/$name/lost+found"
    printf '%s\n' "$serial" >"$fixture/$name/.windows-serial"
    if [ -n "$label" ]; then printf '%s\n' "$label" >"$fixture/$name/.windows-label"; fi
}
settings_file() {
    printf 'Settings File of Quazel Directory Creator\r\nLanguage :\r\nEnglish\r\n' >"$1/MOKRAN.cfg"
}

mkdir -p "$fixture/plain" "$fixture/cd" "$fixture/floppy" "$fixture/share/Shared"
ln -s "$fixture/plain" "$dosdevices/d:"
ln -s "$fixture/cd" "$dosdevices/k:"
ln -s "$fixture/floppy" "$dosdevices/a:"
# A network drive: Wine names the connection after the link's unc/ path.
mkdir -p "$dosdevices/unc/nas"
ln -s "$fixture/share" "$dosdevices/unc/nas/projects"
ln -s unc/nas/projects "$dosdevices/n:"

volume labelled 4 4d4b0001 "Musique d'Été"
ln -s "$fixture/labelled" "$dosdevices/l:"

volume readonly 2 4d4b0002
mkdir "$fixture/readonly/There"
settings_file "$fixture/readonly"
mount -o remount,ro "$fixture/readonly"
ln -s "$fixture/readonly" "$dosdevices/r:"

volume full 2 4d4b0003
settings_file "$fixture/full"
cat /dev/zero >"$fixture/full/filler" 2>/dev/null || true
sync
ln -s "$fixture/full" "$dosdevices/t:"

volume swap-a 2 5a5a000a
volume swap-b 2 5a5a000b
ln -s "$fixture/swap-a" "$dosdevices/s:"

cat >"$fixture/drives.reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Wine\Drives]
"k:"="cdrom"
"n:"="network"

; The window's font is Arial, which Windows has and Wine has not: its
; metric-compatible twin from the host stands in for it.
[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"

; Wine keeps the host's QT_ variables from Windows programs: the window tests'
; platform is set in the prefix's own environment instead.
[HKEY_CURRENT_USER\Environment]
"QT_QPA_PLATFORM"="offscreen"
REG
"$wine" regedit /S "$fixture/drives.reg" >/dev/null 2>&1
"$wineserver" -w

# One Wine session for the whole run, so its mount manager reads the drives
# above once and each test program starts quickly. Its services start here,
# so they do not hold on to the output of the first test program (for which
# ctest would wait). The tests run one at a time: they share that session,
# and a program Wine starts while a test puts another disk in a letter
# through the mount manager could fail before its main().
"$wineserver" -p
"$wine" wineboot >/dev/null 2>&1
MOKRAN_WINE_FIXTURE="$fixture" ctest --test-dir "$build" --output-on-failure --timeout 300
if [ -n "${MOKRAN_WINDOWS_ZIP:-}" ]; then
    # The real program runs on Windows' own platform.
    "$wine" reg delete 'HKCU\Environment' /v QT_QPA_PLATFORM /f >/dev/null 2>&1
    MOKRAN_WINE_FIXTURE="$fixture" tests/windows/desktop-run.sh "$MOKRAN_WINDOWS_ZIP" "${MOKRAN_WINDOWS_SCREENSHOT:-}"
    tests/windows/package-check.sh "$MOKRAN_WINDOWS_ZIP"
    tests/windows/signing-check.sh "$MOKRAN_WINDOWS_ZIP"
    tests/windows/installer-run.sh "${MOKRAN_WINDOWS_INSTALLER:-${MOKRAN_WINDOWS_ZIP%.zip}-setup.exe}" "$MOKRAN_WINDOWS_ZIP"
fi
