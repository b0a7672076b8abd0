#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, when it is missing.
set -euo pipefail

packages=(
    g++ cmake make pkg-config
    qt6-base-dev qt6-svg-dev libmount-dev libblkid-dev libicu-dev
    libgl-dev libxkbcommon-dev
    # Arial's metric twin, for which the window is laid out; Qt's own texts in French.
    fonts-liberation2 qt6-translations-l10n
    libgtest-dev libbenchmark-dev
    # Tests mount real filesystems and a loopback network drive.
    e2fsprogs xfsprogs btrfs-progs util-linux mount ntfs-3g sshfs openssh-server openssh-client
    # A FUSE filesystem of the tests' own that fails on purpose.
    libfuse3-dev fuse3
    # The settings reader's fuzz target; the formatting and static checks.
    clang libclang-rt-14-dev clang-format clang-tidy
    # The Debian package (dpkg-shlibdeps finds its dependencies), its checks,
    # and the program under a Wayland compositor and an X server.
    dpkg-dev lintian desktop-file-utils appstream man-db
    weston qt6-wayland xvfb x11-utils
    # The window's accessibility tree as a screen reader reads it (AT-SPI over
    # D-Bus), and Debian's screen reader following the window's waits.
    at-spi2-core dbus python3-gi gir1.2-atspi-2.0 orca
    # A window manager's close request sent to the window through the X server.
    libxcb1-dev
    # The Windows program built with mingw-w64 and tested under Wine; its
    # window driven on an X server through real input, and a picture of it.
    g++-mingw-w64-x86-64-posix googletest wine64 xdotool imagemagick unzip
    # What a Windows user gets: the zip packed the same way each time, the
    # per-user installer, and the .exe's resources read back from it; both
    # signed with a throwaway certificate and their signatures verified.
    zip nsis icoutils libxml2-utils osslsigncode openssl
)
if [ "${1:-}" = "--no-test-tools" ]; then
    packages=(g++ cmake make pkg-config qt6-base-dev qt6-svg-dev libmount-dev libblkid-dev libicu-dev libgl-dev libxkbcommon-dev
              fonts-liberation2 qt6-translations-l10n libgtest-dev)
elif [ "${1:-}" = "--package" ]; then
    packages=(g++ cmake make pkg-config qt6-base-dev qt6-svg-dev libmount-dev libblkid-dev libicu-dev libgl-dev libxkbcommon-dev
              libgtest-dev dpkg-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
