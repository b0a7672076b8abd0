#!/usr/bin/env bash
# Signs one Windows program in place with osslsigncode (Authenticode, SHA-256),
# for scripts/package-windows.sh: the .exe, the installer, and the uninstaller
# makensis builds into the installer (installer.nsi's !uninstfinalize).
#   sign-file.sh <file.exe>
# What it signs with comes from the environment scripts/package-windows.sh
# sets: MOKRAN_SIGN_PKCS12 (the certificate and its key, PKCS#12),
# MOKRAN_SIGN_PASSWORD_FILE (its password), MOKRAN_SIGN_DESCRIPTION (the
# name Windows shows for the signed program), and when given
# MOKRAN_SIGN_URL (the publisher's web page) and MOKRAN_SIGN_TIMESTAMP (an
# RFC 3161 time-stamping server, so the signature outlives the certificate).
set -euo pipefail
file=$1
: "${MOKRAN_SIGN_PKCS12:?no certificate to sign with}" "${MOKRAN_SIGN_PASSWORD_FILE:?no password file}"
: "${MOKRAN_SIGN_DESCRIPTION:?no description}"

options=(-pkcs12 "$MOKRAN_SIGN_PKCS12" -readpass "$MOKRAN_SIGN_PASSWORD_FILE" -h sha256
         -n "$MOKRAN_SIGN_DESCRIPTION")
[ -z "${MOKRAN_SIGN_URL:-}" ] || options+=(-i "$MOKRAN_SIGN_URL")
[ -z "${MOKRAN_SIGN_TIMESTAMP:-}" ] || options+=(-ts "$MOKRAN_SIGN_TIMESTAMP")

# osslsigncode writes a new file; the signed one takes the place of the old.
signed=$file.signed
rm -f "$signed"
if ! osslsigncode sign "${options[@]}" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
    cat "$signed.log" >&2
    rm -f "$signed" "$signed.log"
    echo "Could not sign $file" >&2
    exit 1
fi
rm -f "$signed.log"
mv "$signed" "$file"
