# shellcheck shell=bash
# The Wine session's own parts, for ../session.sh: a Wine prefix of its own in <dir>/prefix and
# that prefix's wineserver. <dir>/env exports WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES too.
# The display is given to Wine before its first call in the prefix: a wineserver keeps the
# display it started with.

# Before the X server: Wine is there, no earlier prefix is.
session_prepare() {
    command -v wine >/dev/null || { echo "session: wine is not installed" >&2; return 1; }
    rm -rf "$1/prefix"
}

# With the X server up: a fresh prefix, its server, Wine's own processes.
session_start() {
    local dir=$1 i
    # No Mono or Gecko: nothing here needs them, and Wine would offer to download them. No
    # debugger either: a program that crashes ends at once, rather than waiting in winedbg.
    cat >>"$dir/env" <<EOF
export WINEPREFIX=$dir/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
EOF
    (
        . "$dir/env"
        timeout 120 wineboot -i >"$dir/wineboot.log" 2>&1 && timeout 30 wineserver -k &&
            timeout 30 wineserver -w
    ) || {
        echo "session: the prefix was not made (see $dir/wineboot.log)" >&2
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
    echo "session: wineserver did not start (see $dir/wineserver.log)" >&2
    return 1
}

# The folder under /tmp where the prefix's wineserver keeps its socket, or nothing.
server_folder() {
    local name
    name=$(cat "$1/prefix/wineserver" 2>/dev/null) || return 0
    [ -n "$name" ] && echo "${TMPDIR:-/tmp}/$name"
}

# Every Windows program of the prefix and its server (wineserver -k, with the same prefix), then
# what is left of them.
session_stop() {
    local dir=$1 socket_dir
    socket_dir=$(server_folder "$dir")
    if [ -f "$dir/env" ]; then
        (
            . "$dir/env"
            if [ -d "$WINEPREFIX" ]; then
                timeout 30 wineserver -k 2>/dev/null || true
                timeout 30 wineserver -w 2>/dev/null || true
            fi
        )
    fi
    stop_pid_file "$dir/wineserver.pid"
    [ -z "$socket_dir" ] || rm -rf "$socket_dir"
    if [ -d "$dir/prefix" ] && [ -z "${VANTOREL_KEEP_WINE_PREFIX:-}" ]; then
        cp -f "$dir/prefix/user.reg" "$dir/user.reg" 2>/dev/null || true
        rm -rf "$dir/prefix"
    fi
}
