#!/usr/bin/env bash
# Builds the Windows program (Release, in build-windows-package) with the Qt
# for Windows that scripts/build-qt-windows.sh makes (built once per machine,
# about half an hour the first time) and makes what a Windows user gets, side
# by side in that folder:
#   mokran-<version>-windows-x86_64.zip        one folder: mokran.exe, LICENSE.txt
#                                              and README.txt (packaging/windows/README.txt.in)
#   mokran-<version>-windows-x86_64-setup.exe  the per-user installer (packaging/windows/installer.nsi)
#   SHA256SUMS                                 the SHA-256 sums of both (sha256sum -c SHA256SUMS)
# The program keeps its settings (MOKRAN.cfg) beside the .exe; neither holds
# one. Made again from the same commit, both are the same bytes: every date in
# them is the last commit's (SOURCE_DATE_EPOCH), the .exe's own too.
# Prints the installer's path, then the zip's, last.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${MOKRAN_WINDOWS_PACKAGE_BUILD:-build-windows-package}
case $build in
    /*) ;;
    *) build=$root/$build ;;
esac

# makensis builds the installer; zip packs the zip without the extra fields
# (access times, owners) that would make two packings differ.
missing=()
for p in nsis zip; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct) || {
        echo "Not a git checkout: set SOURCE_DATE_EPOCH to the date the packages should carry" >&2
        exit 1
    }
fi
export SOURCE_DATE_EPOCH

qt=$(scripts/build-qt-windows.sh | tail -1)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOKRAN_BUILD_TESTS=OFF -DMOKRAN_GUI=ON -DMOKRAN_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >&2
# Qt's resource compiler writes a date for each file into the program: the
# last commit's, with SOURCE_DATE_EPOCH set. What an earlier build in this
# folder wrote (another commit's date, or the files' own without it) is made
# again, so the program is the same whatever was built here before.
find "$build" -path '*/.rcc/qrc_*.cpp' -delete
cmake --build "$build" -j"$(nproc)" --target mokran >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=mokran-$version-windows-x86_64
zip=$build/$name.zip
installer=$build/$name-setup.exe
generated=$build/packaging/windows
stage=$build/windows-stage
rm -rf "$stage" "$zip" "$installer" "$build/SHA256SUMS"
mkdir -p "$stage/$name"
files=$stage/$name

# strip writes SOURCE_DATE_EPOCH into the .exe's header as its build date.
x86_64-w64-mingw32-strip -o "$files/mokran.exe" "$build/mokran.exe"
# Windows' line ends; the README, in two languages, starts with UTF-8's byte
# order mark, so that every Notepad reads its accents right.
sed 's/$/\r/' LICENSE >"$files/LICENSE.txt"
{
    printf '\357\273\277'
    sed 's/$/\r/' "$generated/README.txt"
} >"$files/README.txt"
chmod 755 "$files/mokran.exe"
chmod 644 "$files/LICENSE.txt" "$files/README.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$files"/*

# Zip dates are local times: UTC's, so the zip is the same wherever it is made.
(cd "$stage" && TZ=UTC zip -X -q "$zip" "$name/mokran.exe" "$name/LICENSE.txt" "$name/README.txt")
# The installer takes the same three files (with their dates).
makensis -V2 -WX -INPUTCHARSET UTF8 -DIDENTITY="$generated/identity.nsh" -DFILES="$files" \
    -DOUTFILE="$installer" packaging/windows/installer.nsi >&2
(cd "$build" && sha256sum "$name.zip" "$name-setup.exe" >SHA256SUMS)
rm -rf "$stage"
echo "$installer"
echo "$zip"
