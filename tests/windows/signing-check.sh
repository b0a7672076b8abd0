#!/usr/bin/env bash
# The packages signed as a builder with a certificate signs them, as one table
# of rows {what, expected}: a throwaway authority and a code-signing
# certificate it issued are made here (openssl), scripts/package-windows.sh is
# given the certificate and its password, and each signature it makes, on the
# zip's mokran.exe, the installer and the uninstaller the installer writes, is
# verified against that authority (osslsigncode verify) and is SHA-256. With
# its signature taken off, the signed mokran.exe and uninstaller are the
# unsigned build's bytes. The uninstaller is only ever written by the
# installer, so both installers are run silently in a Wine prefix of this
# test's own.
#   signing-check.sh <zip>
# The unsigned installer is looked for beside the zip, where
# scripts/package-windows.sh makes it; the signed packages go elsewhere.
set -euo pipefail
zip=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
# shellcheck source=checks.sh
source "$here/checks.sh"

work=$(mktemp -d /tmp/mokran-signing.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
folder=$(dirname "$zip")
name=$(basename "$zip" .zip)
installer=$folder/$name-setup.exe
signed=$work/signed

# verified <file> <authority>: "ok" when the file's signature verifies against
# the authority's certificate, else what osslsigncode said last.
verified() {
    local out
    if out=$(osslsigncode verify -CAfile "$2" -in "$1" 2>&1); then
        echo ok
    else
        tail -1 <<<"$out"
    fi
}
# digest <file>: the signature's message digest algorithm.
digest() {
    osslsigncode verify -CAfile "$work/ca.pem" -in "$1" 2>/dev/null | sed -n 's/^Message digest algorithm *: //p' | head -1
}
# signer <file>: the subject of the certificate that signed the file.
signer() {
    osslsigncode verify -CAfile "$work/ca.pem" -in "$1" 2>/dev/null | sed -n 's/^[[:space:]]*Subject: //p' | head -1
}
# pe_checksum_offset <exe>: where the PE header keeps the file's checksum.
pe_checksum_offset() {
    local header
    header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
    echo $((header + 88))
}
# unsigned_bytes <signed> <unsigned>: "the unsigned build's" when the signed
# file with its signature taken off (osslsigncode remove-signature) is the
# unsigned one byte for byte, but for the two things signing itself changes
# outside the signature: the header's checksum, which it fills in, and the up
# to 7 zero bytes that align the signature to 8 bytes.
unsigned_bytes() {
    local back=$work/back.exe a=$work/a.exe b=$work/b.exe size extra
    rm -f "$back"
    osslsigncode remove-signature -in "$1" -out "$back" >/dev/null 2>&1 || { echo "no signature to take off"; return; }
    size=$(stat -c %s "$2")
    extra=$(($(stat -c %s "$back") - size))
    if [ "$extra" -lt 0 ] || [ "$extra" -gt 7 ] || [ -n "$(tail -c "$extra" "$back" | tr -d '\0')" ]; then
        echo "other bytes at its end"
        return
    fi
    head -c "$size" "$back" >"$a"
    cp "$2" "$b"
    for f in "$a" "$b"; do
        printf '\0\0\0\0' | dd of="$f" bs=1 seek="$(pe_checksum_offset "$f")" conv=notrunc status=none
    done
    if cmp -s "$a" "$b"; then echo "the unsigned build's"; else echo "other bytes"; fi
}

echo "== The packages signed ($name)"
# A throwaway authority, and the code-signing certificate it issues.
(
    cd "$work"
    openssl req -x509 -newkey rsa:3072 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Throwaway signing authority" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
    openssl req -x509 -newkey rsa:3072 -nodes -keyout other.key -out other.pem -days 2 -subj "/CN=Another authority" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
    openssl req -newkey rsa:3072 -nodes -keyout signer.key -out signer.csr -subj "/CN=Throwaway signer" 2>/dev/null
    printf 'keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext
    openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile signer.ext \
        -out signer.pem 2>/dev/null
)
password=$(openssl rand -hex 16)
openssl pkcs12 -export -inkey "$work/signer.key" -in "$work/signer.pem" -certfile "$work/ca.pem" \
    -out "$work/signer.p12" -passout "pass:$password"
rm "$work/signer.key" "$work/ca.key"

before=$(cd "$folder" && sha256sum "$name.zip" "$name-setup.exe" | paste -sd' ')
MOKRAN_SIGN_PKCS12=$work/signer.p12 MOKRAN_SIGN_PASSWORD=$password MOKRAN_WINDOWS_PACKAGE_OUT=$signed \
    MOKRAN_WINDOWS_PACKAGE_BUILD=$folder "$root/scripts/package-windows.sh" >"$work/made" 2>"$work/made.log" || {
    cat "$work/made.log" >&2
    exit 1
}
row "signed: the paths printed" "$signed/$name-setup.exe $signed/$name.zip" "$(paste -sd' ' "$work/made")"
row "signed: the unsigned packages left as they were" "$before" \
    "$(cd "$folder" && sha256sum "$name.zip" "$name-setup.exe" | paste -sd' ')"
row "signed: SHA256SUMS of the signed packages" "$name.zip: OK $name-setup.exe: OK" \
    "$(cd "$signed" && sha256sum -c SHA256SUMS 2>&1 | paste -sd' ')"
# The password went to osslsigncode in a file of the packing's own folder.
row "signed: the packing's folder, with the password, gone" "gone" \
    "$([ -e "$folder/windows-stage" ] && echo "still there" || echo gone)"

unzip -q "$zip" -d "$work/unsigned-zip"
unzip -q "$signed/$name.zip" -d "$work/signed-zip"
exe=$work/signed-zip/$name/mokran.exe
row "mokran.exe: signature, against the authority" "ok" "$(verified "$exe" "$work/ca.pem")"
row "mokran.exe: signature, against another one" "fails" \
    "$([ "$(verified "$exe" "$work/other.pem")" = ok ] && echo "verified" || echo fails)"
row "mokran.exe: digest" "SHA256" "$(digest "$exe")"
row "mokran.exe: signer" "/CN=Throwaway signer" "$(signer "$exe")"
row "mokran.exe: without its signature" "the unsigned build's" \
    "$(unsigned_bytes "$exe" "$work/unsigned-zip/$name/mokran.exe")"
row "mokran.exe: version information kept" "$(version_string "$(version_info "$work/unsigned-zip/$name/mokran.exe")" ProductVersion)" \
    "$(version_string "$(version_info "$exe")" ProductVersion)"
row "mokran.exe: manifest kept" "asInvoker" "$(manifest_value "$(manifest "$exe")" requestedExecutionLevel level)"
row "README.txt: says it is signed" "yes" \
    "$(grep -q '^The program, its installer and its uninstaller are signed' "$work/signed-zip/$name/README.txt" && echo yes || echo no)"
row "README.txt: no word of it unsigned, no markers" "0" \
    "$(grep -c 'is not signed\|^\[' "$work/signed-zip/$name/README.txt" || true)"

setup=$signed/$name-setup.exe
row "installer: signature, against the authority" "ok" "$(verified "$setup" "$work/ca.pem")"
row "installer: digest" "SHA256" "$(digest "$setup")"
row "installer: manifest kept" "asInvoker" "$(manifest_value "$(manifest "$setup")" requestedExecutionLevel level)"

# The uninstaller each installer writes: both installed silently, the
# unsigned one into a folder of its own.
"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w
status=0
"$wine" "$setup" /S >/dev/null 2>&1 || status=$?
"$wineserver" -w
row "signed installer: exit status" 0 "$status"
status=0
"$wine" "$installer" /S '/D=C:\unsigned' >/dev/null 2>&1 || status=$?
"$wineserver" -w
row "unsigned installer: exit status" 0 "$status"
local_programs=$("$wine" cmd /c echo '%LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
installed=$("$wine" winepath -u "$local_programs\\Programs\\$(version_string "$(version_info "$exe")" ProductName)" 2>/dev/null)
unsigned_installed=$("$wine" winepath -u 'C:\unsigned' 2>/dev/null)
row "installed mokran.exe: the signed one" "same" \
    "$(cmp -s "$installed/mokran.exe" "$exe" && echo same || echo other)"
row "uninstaller: signature, against the authority" "ok" "$(verified "$installed/Uninstall.exe" "$work/ca.pem")"
row "uninstaller: digest" "SHA256" "$(digest "$installed/Uninstall.exe")"
row "uninstaller: without its signature" "the unsigned build's" \
    "$(unsigned_bytes "$installed/Uninstall.exe" "$unsigned_installed/Uninstall.exe")"
rows_end "The packages signed"
