# shellcheck shell=bash
# Shared by the checks of what a Windows user gets (package-check.sh,
# installer-run.sh): a table of rows, each what is checked, the value expected
# and the value found; and the reading of a Windows program's version
# information and manifest. Sourced.

rows_passed=0
rows_failed=0

# step <what>: a heading for the rows that follow.
step() {
    printf -- '-- %s\n' "$1"
}

# row <what> <expected> <found>: one row of the table, PASS when the two are
# the same; a failed row also says what was found.
row() {
    if [ "$2" = "$3" ]; then
        printf 'PASS  %-46s %s\n' "$1" "$2"
        rows_passed=$((rows_passed + 1))
    else
        printf 'FAIL  %-46s %s   (found: %s)\n' "$1" "$2" "$3"
        rows_failed=$((rows_failed + 1))
    fi
}

# rows_end <table>: the table's last line; fails when any of its rows did.
rows_end() {
    if [ "$rows_failed" -gt 0 ]; then
        echo "FAIL: $1: $rows_failed of $((rows_passed + rows_failed)) rows failed" >&2
        return 1
    fi
    echo "$1: all $rows_passed rows passed"
}

# version_info <exe>: the .exe's version information as a resource script:
# windres (binutils) decompiles it from the .exe's resources.
version_info() {
    x86_64-w64-mingw32-windres -i "$1" -O rc 2>/dev/null | sed -n '/ VERSIONINFO$/,$p'
}

# version_string <version info> <name>: a string of the version information
# (FileDescription, ProductVersion...), as Explorer's Details tab shows it.
version_string() {
    sed -n "s/^ *VALUE \"$2\", \"\\(.*\\)\"\$/\\1/p" <<<"$1"
}

# version_numbers <version info> <FILEVERSION|PRODUCTVERSION>: the four
# numbers of the fixed part, dotted (1.3.0.0).
version_numbers() {
    sed -n "s/^ *$2 \\([0-9]*\\), \\([0-9]*\\), \\([0-9]*\\), \\([0-9]*\\)\$/\\1.\\2.\\3.\\4/p" <<<"$1"
}

# manifest <exe>: the .exe's application manifest (resource 1 of type 24,
# RT_MANIFEST), as wrestool (icoutils) takes it out.
manifest() {
    wrestool -x --raw -t 24 -n 1 "$1" 2>/dev/null
}

# manifest_value <manifest> <element> <attribute or "">: the value of an
# element of the manifest, whatever its namespace (xmllint).
manifest_value() {
    local path="//*[local-name()='$2']"
    if [ -n "$3" ]; then path="$path/@$3"; fi
    xmllint --xpath "string($path)" - <<<"$1" 2>/dev/null || true
}
