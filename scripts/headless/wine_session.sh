#!/usr/bin/env bash
# A private Windows desktop for tests, under Wine: an Xvfb server on a display number it picks
# itself, a Wine prefix of its own in <dir>/prefix, and that prefix's wineserver. Nothing of the
# user's own desktop or Wine prefix is touched.
#
# Usage:
#   wine_session.sh start <dir> [WIDTHxHEIGHT]
#       Starts Xvfb (1280x1024 unless given), creates a fresh prefix (about 10 s and 1.3 GB; an
#       earlier one is removed first) and keeps its wineserver and Wine's own processes
#       running. Writes <dir>/env, which a shell sources to use the session: it exports
#       DISPLAY, WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES. <dir> is created.
#   wine_session.sh stop <dir>
#       Stops the prefix's wineserver and every Windows program in it (wineserver -k, with the
#       same prefix), then Xvfb by the process id it recorded, and removes the prefix unless
#       VANTOREL_KEEP_WINE_PREFIX is set (its registry is left in <dir>/user.reg).
#   wine_session.sh exec <dir> -- <command> [argument ...]
#       Runs the command in a started session; exits with its status.
#   wine_session.sh run <dir> [WIDTHxHEIGHT] -- <command> [argument ...]
#       Starts, runs the command in the session, stops; exits with the command's status.
#
# The display is given to Wine before its first call in the prefix: a wineserver keeps the
# display it started with.
set -euo pipefail

. "$(dirname "$0")/common.sh"

start() {
    local dir=$1 screen=${2:-1280x1024}
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    command -v wine >/dev/null || { echo "wine_session: wine is not installed" >&2; return 1; }
    # A session left behind by an interrupted run is ended first.
    [ ! -f "$dir/env" ] || stop "$dir"
    rm -rf "$dir/prefix"

    if ! start_xvfb "$dir" "$screen"; then
        stop "$dir"
        return 1
    fi
    # No Mono or Gecko: nothing here needs them, and Wine would offer to download them. No
    # debugger either: a program that crashes ends at once, rather than waiting in winedbg.
    cat >"$dir/env" <<EOF
export DISPLAY=:$(tr -d '[:space:]' <"$dir/display")
export WINEPREFIX=$dir/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
EOF
    (
        . "$dir/env"
        timeout 120 wineboot -i >"$dir/wineboot.log" 2>&1 && timeout 30 wineserver -k &&
            timeout 30 wineserver -w
    ) || {
        echo "wine_session: the prefix was not made (see $dir/wineboot.log)" >&2
        stop "$dir"
        return 1
    }
    # The prefix's own server, kept up between the programs of the session (-p) and run in the
    # foreground (-f) so that its process id is the one to stop. It is ready once its socket,
    # in the folder the prefix names, exists.
    start_recorded "$dir/wineserver.pid" exec_in_session "$dir" wineserver -f -p \
        >"$dir/wineserver.log" 2>&1
    local socket_dir
    socket_dir=$(server_folder "$dir")
    for ((i = 0; i < 100; i++)); do
        if [ -n "$socket_dir" ] && compgen -G "$socket_dir/server-*/socket" >/dev/null; then
            # Wine's own processes (services, the desktop) start once, here, with their output
            # in a log: started by a test's first program they would hold that test's output
            # open until the session ends.
            (
                . "$dir/env"
                timeout 60 wineboot </dev/null >"$dir/startup.log" 2>&1
            ) && return 0
            break
        fi
        kill -0 "$(cat "$dir/wineserver.pid")" 2>/dev/null || break
        sleep 0.1
        socket_dir=$(server_folder "$dir")
    done
    echo "wine_session: wineserver did not start (see $dir/wineserver.log)" >&2
    stop "$dir"
    return 1
}

# The folder under /tmp where the prefix's wineserver keeps its socket, or nothing.
server_folder() {
    local name
    name=$(cat "$1/prefix/wineserver" 2>/dev/null) || return 0
    [ -n "$name" ] && echo "${TMPDIR:-/tmp}/$name"
}

stop() {
    local dir
    dir=$(cd "$1" && pwd)
    local socket_dir
    socket_dir=$(server_folder "$dir")
    if [ -f "$dir/env" ]; then
        (
            . "$dir/env"
            if [ -d "$WINEPREFIX" ]; then
                timeout 30 wineserver -k 2>/dev/null || true
                timeout 30 wineserver -w 2>/dev/null || true
            fi
        )
        rm -f "$dir/env"
    fi
    stop_pid_file "$dir/wineserver.pid"
    stop_pid_file "$dir/xvfb.pid"
    [ -z "$socket_dir" ] || rm -rf "$socket_dir"
    if [ -d "$dir/prefix" ] && [ -z "${VANTOREL_KEEP_WINE_PREFIX:-}" ]; then
        cp -f "$dir/prefix/user.reg" "$dir/user.reg" 2>/dev/null || true
        rm -rf "$dir/prefix"
    fi
}

exec_in() {
    local dir=$1
    shift
    [ "${1:-}" = "--" ] || usage
    shift
    [ $# -gt 0 ] || usage
    [ -f "$dir/env" ] || { echo "wine_session: no session in $dir" >&2; return 1; }
    exec_in_session "$dir" "$@"
}

case "${1:-}" in
start) [ $# -ge 2 ] || usage; start "$2" "${3:-}" ;;
stop) [ $# -eq 2 ] || usage; stop "$2" ;;
exec) [ $# -ge 4 ] || usage; shift; exec_in "$@" ;;
run) [ $# -ge 4 ] || usage; shift; run "$@" ;;
*) usage ;;
esac
