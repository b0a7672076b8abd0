#!/usr/bin/env bash
# What a Windows user downloads, as one table of rows {what, expected}: the
# zip's files (mokran.exe, LICENSE.txt and README.txt, never a MOKRAN.cfg) and
# their dates (the last commit's); the version information and the manifest
# of the zip's own mokran.exe (Explorer's Properties > Details, the name Task
# Manager shows, no elevation, Windows 10 and 11, per-monitor DPI awareness),
# its version held against the About box's; SHA256SUMS beside the zip and the
# installer; and the same bytes when both are made again from the same build.
#   package-check.sh <zip>
# The installer and SHA256SUMS are looked for beside the zip, where
# scripts/package-windows.sh makes them; making them again is done there too.
set -euo pipefail
zip=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=checks.sh
source "$here/checks.sh"

work=$(mktemp -d /tmp/mokran-package-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
folder=$(dirname "$zip")
name=$(basename "$zip" .zip)
installer=$folder/$name-setup.exe

# The About box's product line and version line, from the program's text
# tables ("Version 1.03" gives 1.03, and 1.3.0.0 as Windows' four numbers),
# built as the program's build makes them: with the project's version.
project_version=$(sed -n 's/^project(mokran VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$project_version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
c++ -std=c++17 -I"$root" -DMOKRAN_VERSION="\"$project_version\"" "$root/text/Text.cpp" "$here/AboutTexts.cpp" \
    -o "$work/about-texts"
mapfile -t about < <("$work/about-texts")
product=${about[0]}
version=${about[1]#Version }
IFS=. read -r -a parts <<<"$version"
numbers=
for i in 0 1 2 3; do numbers+=${numbers:+.}$((10#${parts[i]:-0})); done
copyright="$(grep -m1 '^Copyright ' "$root/LICENSE"). MIT License."
# The date of the last commit, as zip keeps it: in steps of 2 seconds, odd
# ones rounded up.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
zip_date=$(TZ=UTC date -d "@$(((epoch + 1) / 2 * 2))" +%Y%m%d.%H%M%S)

echo "== The zip and the installer for Windows users ($name)"
row "zip: its files, in one folder" "$name/LICENSE.txt $name/README.txt $name/mokran.exe" \
    "$(unzip -Z1 "$zip" | sort | paste -sd' ')"
row "zip: every file dated from the last commit" "$zip_date" \
    "$(TZ=UTC zipinfo -T "$zip" | awk '$1 ~ /^[-d]/ { print $7 }' | sort -u | paste -sd' ')"
unzip -q "$zip" -d "$work/zip"
files=$work/zip/$name
row "README.txt: its first line" "$product $version" "$(head -1 "$files/README.txt" | sed 's/^\xef\xbb\xbf//; s/\r$//')"
row "README.txt: says the program is not signed" "yes" \
    "$(grep -q '^The program is not signed' "$files/README.txt" && echo yes || echo no)"
row "README.txt: no word of it signed, no markers" "0" \
    "$(grep -c 'are signed\|^\[' "$files/README.txt" || true)"
row "README.txt: checking the download on Windows" "Get-FileHash certutil" \
    "$(grep -o 'certutil -hashfile\|Get-FileHash' "$files/README.txt" | cut -d' ' -f1 | LC_ALL=C sort -u | paste -sd' ')"
for text in LICENSE.txt README.txt; do
    row "$text: lines ending in CR LF (Notepad)" "$(wc -l <"$files/$text")" "$(grep -c $'\r$' "$files/$text" || true)"
done

exe=$files/mokran.exe
info=$(version_info "$exe")
row "mokran.exe: FileDescription (Task Manager's name)" "$product" "$(version_string "$info" FileDescription)"
row "mokran.exe: ProductName" "$product" "$(version_string "$info" ProductName)"
row "mokran.exe: ProductVersion = the About box's" "$version" "$(version_string "$info" ProductVersion)"
row "mokran.exe: FileVersion = the About box's" "$version" "$(version_string "$info" FileVersion)"
row "mokran.exe: FILEVERSION numbers" "$numbers" "$(version_numbers "$info" FILEVERSION)"
row "mokran.exe: PRODUCTVERSION numbers" "$numbers" "$(version_numbers "$info" PRODUCTVERSION)"
row "mokran.exe: OriginalFilename" "mokran.exe" "$(version_string "$info" OriginalFilename)"
row "mokran.exe: LegalCopyright (LICENSE's, MIT)" "$copyright" "$(version_string "$info" LegalCopyright)"
row "mokran.exe: build date in its header (last commit)" "$(TZ=UTC date -d "@$epoch" '+%a %b %e %H:%M:%S %Y')" \
    "$(TZ=UTC x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/^Time\/Date[[:space:]]/{s/^Time\/Date[[:space:]]*//p;q}')"

manifest=$(manifest "$exe")
row "manifest: requestedExecutionLevel" "asInvoker" "$(manifest_value "$manifest" requestedExecutionLevel level)"
row "manifest: uiAccess" "false" "$(manifest_value "$manifest" requestedExecutionLevel uiAccess)"
row "manifest: supportedOS (Windows 10 and 11)" "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" \
    "$(manifest_value "$manifest" supportedOS Id)"
row "manifest: dpiAwareness" "PerMonitorV2" "$(manifest_value "$manifest" dpiAwareness "")"
row "manifest: dpiAware (before Windows 10 1607)" "true/pm" "$(manifest_value "$manifest" dpiAware "")"
row "manifest: assemblyIdentity version" "$numbers" "$(manifest_value "$manifest" assemblyIdentity version)"

manifest=$(manifest "$installer")
row "installer: requestedExecutionLevel (no elevation)" "asInvoker" \
    "$(manifest_value "$manifest" requestedExecutionLevel level)"
info=$(version_info "$installer")
row "installer: ProductVersion" "$version" "$(version_string "$info" ProductVersion)"

row "SHA256SUMS: the zip and the installer, both right" "$name.zip: OK $name-setup.exe: OK" \
    "$(cd "$folder" && sha256sum -c SHA256SUMS 2>&1 | paste -sd' ')"
# Made again from the same build folder and commit (Qt's resources compiled
# and the .exe linked again, stripped, both packed anew): the same bytes.
before=$(cd "$folder" && sha256sum "$name.zip" "$name-setup.exe" | paste -sd' ')
MOKRAN_WINDOWS_PACKAGE_BUILD=$folder "$root/scripts/package-windows.sh" >"$work/made-again" 2>"$work/made-again.log" || {
    cat "$work/made-again.log" >&2
    exit 1
}
row "made again: the same paths printed" "$installer $zip" "$(paste -sd' ' "$work/made-again")"
row "made again: the same bytes" "$before" "$(cd "$folder" && sha256sum "$name.zip" "$name-setup.exe" | paste -sd' ')"
rows_end "The zip and the installer"
