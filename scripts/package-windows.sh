#!/usr/bin/env bash
# Builds the Windows program (Release, in build-windows-package) with the Qt
# for Windows that scripts/build-qt-windows.sh makes (built once per machine,
# about a quarter of an hour the first time) and makes what a Windows user gets, side
# by side in that folder:
#   mokran-<version>-windows-x86_64.zip        one folder: mokran.exe, LICENSE.txt
#                                              and README.txt (packaging/windows/README.txt.in)
#   mokran-<version>-windows-x86_64-setup.exe  the per-user installer (packaging/windows/installer.nsi)
#   SHA256SUMS                                 the SHA-256 sums of both (sha256sum -c SHA256SUMS)
# The program keeps its settings (MOKRAN.cfg) beside the .exe; neither holds
# one. Made again from the same commit, both are the same bytes: every date in
# them is the last commit's (SOURCE_DATE_EPOCH), the .exe's own too.
# Prints the installer's path, then the zip's, last.
#
# Unsigned by default. Given a code-signing certificate, it signs mokran.exe,
# the uninstaller inside the installer and the installer (Authenticode,
# SHA-256, with osslsigncode); the certificate never goes into the checkout:
#   MOKRAN_SIGN_PKCS12         the certificate with its key (.p12 or .pfx)
#   MOKRAN_SIGN_PASSWORD_FILE  a file holding its password, or
#   MOKRAN_SIGN_PASSWORD       the password itself (environment only)
#   MOKRAN_SIGN_TIMESTAMP      an RFC 3161 time-stamping server's URL, so the
#                              signatures stay valid after the certificate ends
# Each may be given in the environment or, all but the password itself, as a
# CMake setting of the package's build folder (cmake -B build-windows-package
# -DMOKRAN_SIGN_PKCS12=...); the environment wins.
# MOKRAN_WINDOWS_PACKAGE_OUT names another folder for the packages and their
# SHA256SUMS (the build folder by default).
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
root=$PWD
build=${MOKRAN_WINDOWS_PACKAGE_BUILD:-build-windows-package}
case $build in
    /*) ;;
    *) build=$root/$build ;;
esac

# makensis builds the installer; zip packs the zip without the extra fields
# (access times, owners) that would make two packings differ; ImageMagick
# draws the installer's pictures from the program's icon; osslsigncode signs,
# when asked to.
tools=(nsis zip imagemagick)
if [ -n "${MOKRAN_SIGN_PKCS12:-}" ] || grep -qs '^MOKRAN_SIGN_PKCS12:[A-Z]*=.' "$build/CMakeCache.txt"; then
    tools+=(osslsigncode)
fi
missing=()
for p in "${tools[@]}"; do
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
# CMake keeps the Qt a build folder was first configured with: one made with
# another Qt for Windows (another configuration of it) starts afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx "Qt6_DIR:PATH=$qt/lib/cmake/Qt6" "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOKRAN_BUILD_TESTS=OFF -DMOKRAN_GUI=ON -DMOKRAN_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >&2
# Qt's resource compiler writes a date for each file into the program: the
# last commit's, with SOURCE_DATE_EPOCH set. What an earlier build in this
# folder wrote (another commit's date, or the files' own without it) is made
# again, so the program is the same whatever was built here before.
find "$build" -path '*/.rcc/qrc_*.cpp' -delete
cmake --build "$build" -j"$(nproc)" --target mokran >&2

setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(setting CMAKE_PROJECT_VERSION)
# Files named relative to where the script was started from.
absolute() { case $1 in /* | "") echo "$1" ;; *) echo "$caller/$1" ;; esac; }
out=$(absolute "${MOKRAN_WINDOWS_PACKAGE_OUT:-$build}")
mkdir -p "$out"
out=$(cd "$out" && pwd)
name=mokran-$version-windows-x86_64
zip=$out/$name.zip
installer=$out/$name-setup.exe
generated=$build/packaging/windows
stage=$build/windows-stage
rm -rf "$stage" "$zip" "$installer" "$out/SHA256SUMS"
mkdir -p "$stage/$name"
trap 'rm -rf "$stage"' EXIT
files=$stage/$name

# Signing: the environment's settings, else the build folder's.
export MOKRAN_SIGN_PKCS12=${MOKRAN_SIGN_PKCS12:-$(setting MOKRAN_SIGN_PKCS12)}
export MOKRAN_SIGN_TIMESTAMP=${MOKRAN_SIGN_TIMESTAMP:-$(setting MOKRAN_SIGN_TIMESTAMP)}
MOKRAN_SIGN_PASSWORD_FILE=${MOKRAN_SIGN_PASSWORD_FILE:-$(setting MOKRAN_SIGN_PASSWORD_FILE)}
MOKRAN_SIGN_PKCS12=$(absolute "$MOKRAN_SIGN_PKCS12")
MOKRAN_SIGN_PASSWORD_FILE=$(absolute "$MOKRAN_SIGN_PASSWORD_FILE")
sign=
if [ -n "$MOKRAN_SIGN_PKCS12" ]; then
    if [ -z "$MOKRAN_SIGN_PASSWORD_FILE" ]; then
        if [ -z "${MOKRAN_SIGN_PASSWORD+set}" ]; then
            echo "MOKRAN_SIGN_PKCS12 is set: give its password in MOKRAN_SIGN_PASSWORD_FILE or MOKRAN_SIGN_PASSWORD" >&2
            exit 1
        fi
        # Handed to osslsigncode in a file of the stage's, never on a command line.
        (umask 077 && printf '%s' "$MOKRAN_SIGN_PASSWORD" >"$stage/password")
        MOKRAN_SIGN_PASSWORD_FILE=$stage/password
    fi
    export MOKRAN_SIGN_PASSWORD_FILE
    # The product's name and web page, as the installer names them.
    identity() { sed -n "s/^!define $1 \"\(.*\)\"\$/\1/p" "$generated/identity.nsh"; }
    MOKRAN_SIGN_DESCRIPTION=$(identity PRODUCT_NAME)
    MOKRAN_SIGN_URL=$(identity HOMEPAGE)
    export MOKRAN_SIGN_DESCRIPTION MOKRAN_SIGN_URL
    sign=$root/packaging/windows/sign-file.sh
fi

# strip writes SOURCE_DATE_EPOCH into the .exe's header as its build date.
x86_64-w64-mingw32-strip -o "$files/mokran.exe" "$build/mokran.exe"
[ -z "$sign" ] || "$sign" "$files/mokran.exe"
# Windows' line ends; the README, in two languages, starts with UTF-8's byte
# order mark, so that every Notepad reads its accents right. It says what
# Windows shows for signed or for unsigned programs, as these are.
if [ -n "$sign" ]; then keep=signed drop=unsigned; else keep=unsigned drop=signed; fi
sed 's/$/\r/' LICENSE >"$files/LICENSE.txt"
{
    printf '\357\273\277'
    sed -e "/^\[$drop\]\$/,/^\[end\]\$/d" -e "/^\[$keep\]\$/d" -e '/^\[end\]$/d' -e 's/$/\r/' \
        "$generated/README.txt"
} >"$files/README.txt"
chmod 755 "$files/mokran.exe"
chmod 644 "$files/LICENSE.txt" "$files/README.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$files"/*

# Zip dates are local times: UTC's, so the zip is the same wherever it is made.
(cd "$stage" && TZ=UTC zip -X -q "$zip" "$name/mokran.exe" "$name/LICENSE.txt" "$name/README.txt")
# The installer takes the same three files (with their dates).
# The installer's pictures, from the program's icon at its largest (256
# pixels, drawn from resources/mokran.svg): the welcome and finish pages' band
# (164 x 314) in the icon's green, and the header's corner (150 x 57).
# Windows' installers take them as 24-bit BMP files, which ImageMagick writes
# the same each time.
artwork=$stage/artwork
mkdir -p "$artwork"
icon=$(identify -format '%w %p\n' "$generated/mokran.ico" | sort -n | tail -1 | cut -d' ' -f2)
convert -size 164x314 gradient:'#3fae2c-#237a17' \
    \( "$generated/mokran.ico[$icon]" -resize 112x112 \) -gravity north -geometry +0+48 -composite \
    -alpha off -type TrueColor "BMP3:$artwork/wizard.bmp"
convert -size 150x57 xc:white \
    \( "$generated/mokran.ico[$icon]" -resize 48x48 \) -gravity east -geometry +6+0 -composite \
    -alpha off -type TrueColor "BMP3:$artwork/header.bmp"
# The installer keeps its pictures' dates too.
touch -d "@$SOURCE_DATE_EPOCH" "$artwork"/*.bmp

# Signing, the uninstaller it writes is signed as makensis builds it in.
nsis_sign=()
[ -z "$sign" ] || nsis_sign=(-DSIGN="$sign")
makensis -V2 -WX -INPUTCHARSET UTF8 -DIDENTITY="$generated/identity.nsh" -DFILES="$files" \
    -DARTWORK="$artwork" "${nsis_sign[@]}" -DOUTFILE="$installer" packaging/windows/installer.nsi >&2
[ -z "$sign" ] || "$sign" "$installer"
(cd "$out" && sha256sum "$name.zip" "$name-setup.exe" >SHA256SUMS)
rm -rf "$stage"
echo "$installer"
echo "$zip"
