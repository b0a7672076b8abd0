#!/usr/bin/env bash
# Builds a static Qt for 64-bit Windows (mingw-w64) from Debian's own qtbase
# source, once per machine, for the program's Windows build and its window
# tests under Wine. Debian ships no Qt built for Windows.
#
#   qt=$(scripts/build-qt-windows.sh | tail -1)
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
#         -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DMOKRAN_GUI=ON
#
# The last line of its output is the Qt's install prefix; everything else goes
# to stderr. The result lives in ${MOKRAN_CACHE:-/var/cache/mokran}, named
# after the Qt version and a hash of how it was configured; once it is there,
# the script only prints its prefix. MOKRAN_QT_JOBS sets the build's jobs
# (default: the number of cores). Building takes about a quarter of an hour on
# an idle 2-core machine, once per machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# Messages to stderr; stdout carries the prefix alone.
exec 3>&1 1>&2
say() { printf '== %s\n' "$*"; }

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Debian's host tools (moc, rcc, uic...) of the same Qt version build the
# target Qt and later the program, so the source must match them.
packages=(
    dpkg-dev cmake ninja-build g++-mingw-w64-x86-64-posix
    qt6-base-dev qt6-base-dev-tools
    # The check at the end runs a small Qt program under Wine.
    wine64
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    say "Installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

source_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qt_version=${source_version#*:}
qt_version=${qt_version%%[+~-]*}

# Only what the program needs, to keep the build short: Core, Gui and
# Widgets with the Windows platform plugin, the Vista style, PNG and ICO.
# The offscreen platform plugin (for the window tests under Wine) uses
# FreeType's font database on Windows, so FreeType is on, bundled like
# every other third-party library: nothing from the host may leak in.
options=(
    -DCMAKE_BUILD_TYPE=Release
    # Size over speed: the program draws one window, and -Os (in place of Qt's
    # -O2, -O3 for Core and Gui) is what brings the .exe under its size goal.
    # Qt compiles its own modules into one section per function and per
    # variable, which the program's link then collects (--gc-sections); its
    # bundled libraries (FreeType, HarfBuzz, PCRE2, libpng, zlib) are compiled
    # the same way here. Link-time optimisation is not used: GCC would then
    # optimise every link against this Qt, each test's too, at great cost.
    -DFEATURE_optimize_size=ON
    "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections"
    "-DCMAKE_CXX_FLAGS=-ffunction-sections -fdata-sections"
    -DQT_HOST_PATH=/usr
    # Debian keeps the host Qt's CMake packages under the multiarch folder.
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake"
    -DBUILD_SHARED_LIBS=OFF
    -DFEATURE_static_runtime=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DFEATURE_pkg_config=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_testlib=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    # FEATURE_opengl=OFF alone leaves Qt's dynamic OpenGL on.
    -DINPUT_opengl=no
    -DFEATURE_vulkan=OFF
    # A second Windows platform plugin.
    -DFEATURE_direct2d=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_png=ON
    -DFEATURE_icu=OFF
    -DFEATURE_zstd=OFF
    -DFEATURE_fontconfig=OFF
    -DFEATURE_freetype=ON
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF
    # Parts of Qt the program never shows, which its link would keep all the
    # same: Qt's own code reaches them (the dialog code names the file dialog,
    # the application the style-sheet style, the widgets the graphics view).
    # Each is a few dozen to a few hundred kilobytes of the .exe
    # (docs/performance.md); Qt 6.4 is known not to build its Windows style
    # without the spin box, nor its accessibility without the text edit,
    # radio button and input dialog, so those stay.
    -DFEATURE_mimetype_database=OFF
    -DFEATURE_islamiccivilcalendar=OFF
    -DFEATURE_jalalicalendar=OFF
    -DFEATURE_textodfwriter=OFF
    -DFEATURE_textmarkdownreader=OFF
    -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_movie=OFF
    -DFEATURE_style_stylesheet=OFF
    -DFEATURE_graphicsview=OFF
    -DFEATURE_filedialog=OFF
    -DFEATURE_fscompleter=OFF
    -DFEATURE_filesystemmodel=OFF
    -DFEATURE_fontdialog=OFF
    -DFEATURE_colordialog=OFF
    -DFEATURE_errormessage=OFF
    -DFEATURE_wizard=OFF
    -DFEATURE_mdiarea=OFF
    -DFEATURE_calendarwidget=OFF
    -DFEATURE_lcdnumber=OFF
    -DFEATURE_dial=OFF
    -DFEATURE_keysequenceedit=OFF
    -DFEATURE_fontcombobox=OFF
    -DFEATURE_splashscreen=OFF
    -DFEATURE_columnview=OFF
    -DFEATURE_datawidgetmapper=OFF
    -DFEATURE_undoview=OFF
    -DFEATURE_undogroup=OFF
    -DFEATURE_undostack=OFF
    -DFEATURE_undocommand=OFF
    # Reached from Qt's own code, never from the program's: QString's and the
    # text widgets' regular-expression overloads (with them PCRE2, 0.4 MB), the
    # MIME type lookup of QIcon::addFile (with Qt's XML reader; without the
    # MIME database above it can only fall back to the suffix, as it does
    # now), and the main window's dock areas (with the tab bar they use). Qt's
    # hashing is reached through its Direct3D backing store (never used by a
    # window of plain widgets): its SHA-3 is built for size.
    -DFEATURE_pcre2=OFF
    -DFEATURE_mimetype=OFF
    -DFEATURE_dockwidget=OFF
    -DFEATURE_sha3_fast=OFF
)
# The toolchain is part of the key too, less its comments.
toolchain=$root/cmake/mingw-w64-x86_64.cmake
key_text=$(printf '%s\n' "$source_version" "${options[@]}"; grep -v '^[[:space:]]*#' "$toolchain")
hash=$(printf '%s' "$key_text" | sha256sum | cut -c1-10)
key=qt-$qt_version-mingw64-$hash

cache=${MOKRAN_CACHE:-/var/cache/mokran}
prefix=$cache/$key
stamp=$prefix/.complete
build=$cache/build-$key

if [ ! -d "$cache" ] || [ ! -w "$cache" ]; then
    $sudo install -d -o "$(id -u)" -g "$(id -g)" "$cache"
fi

# Two builds of the same Qt at once (a developer and CI) would spoil each other.
exec 9>"$cache/$key.lock"
if ! flock -n 9; then
    say "Waiting for another build of $key"
    flock 9
fi

if [ -f "$stamp" ]; then
    echo "$prefix" >&3
    exit 0
fi

say "Building Qt $qt_version for Windows into $prefix"
say "This takes about a quarter of an hour on an idle 2-core machine, once per machine."
jobs=${MOKRAN_QT_JOBS:-$(nproc)}

# No stamp: whatever an earlier attempt left is not to be trusted.
rm -rf "$build" "$prefix"
mkdir -p "$build" "$prefix"

# Debian's source packages, from the same archives (and keys) as its binaries.
if ! apt-cache showsrc qt6-base 2>/dev/null | grep -x "Version: $source_version" >/dev/null; then
    say "Adding Debian's source archives"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        awk '/^#/ { next } /^Types:/ { print "Types: deb-src"; next } { print }' \
            /etc/apt/sources.list.d/debian.sources | $sudo tee /etc/apt/sources.list.d/mokran-src.sources >/dev/null
    else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee /etc/apt/sources.list.d/mokran-src.list >/dev/null
    fi
    $sudo apt-get update -qq
fi

say "Fetching the source of qt6-base $source_version"
(cd "$build" && apt-get source -qq "qt6-base=$source_version")
src=$(find "$build" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*')

# Debian's source leaves out the Wintab headers the Windows platform plugin
# is built with (tablet input). Wine's development package has them (LGPL);
# they use three macros of Wine's own, given here.
say "Taking the Wintab headers from Wine's development package"
(cd "$build" && apt-get download -qq libwine-dev && dpkg -x libwine-dev_*.deb wine-dev)
wintab=$src/src/3rdparty/wintab
mkdir -p "$wintab"
cp "$build/wine-dev/usr/include/wine/wine/windows/wintab.h" "$wintab/wine-wintab.h"
cp "$build/wine-dev/usr/include/wine/wine/windows/pktdef.h" "$wintab/pktdef.h"
cat >"$wintab/wintab.h" <<'HEADER'
#ifndef MOKRAN_WINTAB_H
#define MOKRAN_WINTAB_H
#include <windows.h>
#ifndef WINELIB_NAME_AW
#  ifdef UNICODE
#    define WINELIB_NAME_AW(x) x##W
#  else
#    define WINELIB_NAME_AW(x) x##A
#  endif
#endif
#ifndef DECL_WINELIB_TYPE_AW
#  define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#ifndef API
#  define API WINAPI
#endif
#include "wine-wintab.h"
#endif
HEADER
# The Windows platform plugin asks for Qt's DirectWrite font database whenever
# DirectWrite 3 is on, but Qt Gui builds that database only with Direct2D,
# which is off here: the plugin is made to ask for it under the same condition.
sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$src/src/plugins/platforms/windows/qwindowsintegration.cpp"
grep -q 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' "$src/src/plugins/platforms/windows/qwindowsintegration.cpp"

# Qt 6.4 builds without QRegularExpression (its code keeps every use of it
# behind the feature) but its configuration still insists on PCRE2 being
# found; with the feature off, nothing asks for the library.
sed -i '/^set_package_properties(WrapPCRE2 PROPERTIES TYPE REQUIRED)$/d' "$src/src/corelib/configure.cmake"
if grep -q 'WrapPCRE2 PROPERTIES TYPE REQUIRED' "$src/src/corelib/configure.cmake"; then
    say "Qt's configuration still requires PCRE2"
    exit 1
fi

# Qt keeps the toolchain's path for its users, so it gets a copy of its own
# that outlives this checkout.
cp "$toolchain" "$prefix/mingw-w64-x86_64.cmake"

say "Configuring (about 2 minutes)"
start=$SECONDS
cmake -S "$src" -B "$build/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${options[@]}"
say "Configured in $((SECONDS - start)) s"

say "Building with $jobs jobs"
start=$SECONDS
cmake --build "$build/build" -j"$jobs"
say "Built in $((SECONDS - start)) s"
cmake --install "$build/build" >/dev/null

# A small program against the new Qt, the way the program is built, run under
# Wine on the offscreen platform: it must have both platform plugins linked in
# and read back a PNG.
say "Checking the installed Qt"
check=$(mktemp -d /tmp/mokran-qt-check.XXXXXX)
export WINEPREFIX="$check/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    /usr/lib/wine/wineserver64 -k 2>/dev/null || true
    rm -rf "$check"
}
trap cleanup EXIT
cat >"$check/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.21)
project(qtcheck CXX)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(qtcheck WIN32 main.cpp)
target_link_libraries(qtcheck PRIVATE Qt6::Widgets)
# Only the default platform plugin (windows) comes in by itself.
qt_import_plugins(qtcheck INCLUDE Qt6::QOffscreenIntegrationPlugin)
CMAKE
cat >"$check/main.cpp" <<'CPP'
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QMessageBox>
#include <QPluginLoader>
#include <QStyleFactory>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.show();
    QMessageBox box(QMessageBox::Information, "check", "check");
    for (const QStaticPlugin &plugin : QPluginLoader::staticPlugins())
        std::printf("plugin %s\n", qPrintable(plugin.metaData().value("className").toString()));
    std::printf("styles %s\n", qPrintable(QStyleFactory::keys().join(' ')));
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return 1;
    QImage back;
    if (!back.loadFromData(buffer.data(), "PNG") || back.pixel(1, 1) != image.pixel(1, 1))
        return 2;
    std::printf("platform %s png ok\n", qPrintable(QApplication::platformName()));
    return 0;
}
CPP
cmake -S "$check" -B "$check/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake"
cmake --build "$check/build"
# Wine keeps QT_* variables of the host from Windows programs, so the
# platform is named on the command line; Windows' line ends are dropped.
out=$(cd "$check" && /usr/lib/wine/wine64 build/qtcheck.exe -platform offscreen 2>/dev/null | tr -d '\r')
printf '%s\n' "$out"
for want in "plugin QOffscreenIntegrationPlugin" "plugin QWindowsIntegrationPlugin" "platform offscreen png ok"; do
    if ! grep -qx "$want" <<<"$out"; then
        say "The installed Qt fails its check: no \"$want\""
        exit 1
    fi
done

# Last, so that only a whole, checked Qt counts as built.
touch "$stamp"
rm -rf "$build"
say "Qt for Windows is in $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix" >&3
