# Display servers for the desktop tests, each started and stopped by the test
# itself, and the real program run under them with the probe plugin
# (Probe.cpp). Sourced by session-test.sh and scripts/package-test.sh.

# Starts weston's headless back end with a runtime folder of its own; its log
# records the Wayland protocol, so a test can see what the compositor got.
# Sets WESTON_PID, WESTON_RUNTIME, WESTON_LOG and WESTON_SOCKET.
start_weston() {
    WESTON_RUNTIME=$(mktemp -d)
    chmod 700 "$WESTON_RUNTIME"
    WESTON_SOCKET=mokran-test
    WESTON_LOG=$WESTON_RUNTIME/weston.log
    XDG_RUNTIME_DIR=$WESTON_RUNTIME weston --backend=headless-backend.so --socket="$WESTON_SOCKET" \
        --idle-time=0 --log="$WESTON_LOG" --logger-scopes=log,proto >/dev/null 2>&1 &
    WESTON_PID=$!
    local i
    for i in $(seq 100); do
        [ -S "$WESTON_RUNTIME/$WESTON_SOCKET" ] && grep -q "desktop-shell" "$WESTON_LOG" 2>/dev/null && return 0
        kill -0 "$WESTON_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "weston did not start:" >&2
    cat "$WESTON_LOG" >&2 || true
    return 1
}

stop_weston() {
    [ -n "${WESTON_PID:-}" ] || return 0
    kill "$WESTON_PID" 2>/dev/null || true
    wait "$WESTON_PID" 2>/dev/null || true
    rm -rf "$WESTON_RUNTIME"
    WESTON_PID=
}

# Starts Xvfb on a free display; sets XVFB_PID and XVFB_DISPLAY.
start_xvfb() {
    local fd_file
    fd_file=$(mktemp)
    Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$fd_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 100); do
        if [ -s "$fd_file" ]; then
            XVFB_DISPLAY=:$(tr -d '\n' <"$fd_file")
            rm -f "$fd_file"
            return 0
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$fd_file"
    echo "Xvfb did not start" >&2
    return 1
}

stop_xvfb() {
    [ -n "${XVFB_PID:-}" ] || return 0
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
}

# run_probed <platform> <probe folder> <report file> <command> [env assignments ...]
# Runs the program under weston ("wayland"), Xvfb ("x11") or Qt's offscreen
# platform ("offscreen") with the probe, which closes the window once it is
# painted; the program's environment is only what a desktop session would
# give it, plus the assignments. Returns the program's exit status (124 when
# it did not end within a minute).
run_probed() {
    local platform=$1 probe=$2 report=$3 program=$4
    shift 4
    local session=()
    case "$platform" in
        wayland) session=(XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR="$WESTON_RUNTIME" WAYLAND_DISPLAY="$WESTON_SOCKET") ;;
        x11) session=(XDG_SESSION_TYPE=x11 DISPLAY="$XVFB_DISPLAY") ;;
        offscreen) session=(QT_QPA_PLATFORM=offscreen) ;;
    esac
    # A sanitizer build keeps its options (scripts/test.sh sets them).
    local name
    for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
        [ -z "${!name:-}" ] || session+=("$name=${!name}")
    done
    rm -f "$report"
    local status=0
    env -i PATH="$PATH" HOME="${HOME:-/root}" LANG=C.UTF-8 "${session[@]}" \
        QT_PLUGIN_PATH="$probe" QT_QPA_GENERIC_PLUGINS=mokranprobe MOKRAN_PROBE_REPORT="$report" \
        "$@" timeout 60 "$program" </dev/null >/dev/null 2>"$report.stderr" || status=$?
    # What the program said on its way out (a sanitizer's report among it).
    if [ "$status" -ne 0 ]; then
        echo "$program ended with status $status; its error output:" >&2
        tail -n 200 "$report.stderr" | sed 's/^/    /' >&2
    fi
    rm -f "$report.stderr"
    return "$status"
}

# expect_report <report file> <line> ...: each line is in the report.
expect_report() {
    local report=$1 line
    shift
    for line in "$@"; do
        if ! grep -qxF -- "$line" "$report"; then
            echo "FAIL: the probe did not report \"$line\"; it reported:" >&2
            sed 's/^/    /' "$report" >&2 || true
            return 1
        fi
    done
}

# The settings file's bytes for a language, as the program writes them.
settings_bytes() {
    printf 'Settings File of Quazel Directory Creator\r\nLanguage :\r\n%s\r\n' "$1"
}

# expect_settings <path> <language>: the file holds exactly the settings
# bytes for that language.
expect_settings() {
    if [ ! -f "$1" ]; then
        echo "FAIL: $1 was not written" >&2
        return 1
    fi
    if ! settings_bytes "$2" | cmp -s - "$1"; then
        echo "FAIL: $1 is not the $2 settings file; it holds:" >&2
        od -c "$1" >&2
        return 1
    fi
}
