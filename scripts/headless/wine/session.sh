# shellcheck shell=bash
# The Wine session's own parts, for ../session.sh: a Wine prefix of its own in <dir>/prefix and
# that prefix's wineserver. <dir>/env exports WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES too.
# The display is given to Wine before its first call in the prefix: a wineserver keeps the
# display it started with.

# Before the X server: Wine is there, no earlier prefix is.
session_prepare() {
    command -v wine >/dev/null || { echo "session: wine is not installed" >&2; return 1; }
    rm -rf "$1/prefix"
    rm -f "$1/wineboot.log" "$1/startup.log"
}

# With the X server up: a fresh prefix, its server, Wine's own processes. Each step's output,
# Wine's errors with it, goes to a log of <dir>, which ../session.sh shows if the start fails.
session_start() {
    local dir=$1 i status pid socket_dir
    # No Mono or Gecko: nothing here needs them, and Wine would offer to download them. No
    # debugger either: a program that crashes ends at once, rather than waiting in winedbg. No
    # menu builder: the user's own menus and file types are left alone. Wine converts between
    # Unix and Windows texts (command lines, the X11 clipboard, file names) in the locale's
    # character set: UTF-8 whatever the machine's, as a bare one has none (ASCII).
    cat >>"$dir/env" <<EOF
export LC_ALL=C.UTF-8
export WINEPREFIX=$dir/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d"
EOF
    in_prefix "$dir" wineboot.log timeout 120 wineboot -i || {
        status=$?
        echo "session: the prefix was not made (wineboot -i: status $status)" >&2
        return 1
    }
    # The server wineboot started ends once the prefix's programs have, which may be so
    # already (then -k fails, and that is fine); -w waits until it has. It writes the
    # prefix's registry as it ends.
    in_prefix "$dir" wineboot.log timeout 30 wineserver -k || true
    in_prefix "$dir" wineboot.log timeout 30 wineserver -w || {
        status=$?
        echo "session: the server of wineboot -i did not end (status $status)" >&2
        return 1
    }
    kill_leftovers "$dir"
    if [ ! -s "$dir/prefix/system.reg" ]; then
        echo "session: wineboot -i made no prefix in $dir/prefix" >&2
        return 1
    fi
    # The prefix's own server, kept up between the programs of the session (-p) and run in the
    # foreground (-f) so that its process id is the one to stop. It is ready once its socket,
    # in the folder the prefix names, exists: thirty seconds at most, a safety limit.
    start_recorded "$dir/wineserver.pid" exec_in_session "$dir" wineserver -f -p \
        </dev/null >"$dir/wineserver.log" 2>&1
    pid=$(cat "$dir/wineserver.pid")
    for ((i = 0; ; i++)); do
        socket_dir=$(server_folder "$dir")
        if [ -n "$socket_dir" ] && compgen -G "$socket_dir/server-*/socket" >/dev/null; then
            break
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "session: wineserver ended as it started" >&2
            return 1
        fi
        if [ "$i" -ge 300 ]; then
            echo "session: wineserver made no socket within 30 s" >&2
            return 1
        fi
        sleep 0.1
    done
    # Wine's own processes (services, the desktop) start once, here, with their output in a log:
    # started by a test's first program they would hold that test's output open until the
    # session ends.
    in_prefix "$dir" startup.log timeout 60 wineboot || {
        status=$?
        echo "session: Wine's own processes did not start (wineboot: status $status)" >&2
        return 1
    }
    # The session's programs are to find this server, not one of their own.
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "session: wineserver ended as Wine's own processes started" >&2
        return 1
    fi
}

# session_exec <dir> <command> [argument ...]: runs the command in the session, its output and
# errors in a file of the session, shown once it has ended. Wine starts some of its own processes
# when a program first needs them (the desktop process, which ends once no program has used the
# desktop for a while, a service), and such a process keeps the output of the program that
# started it: a pipe in its place (a test's) would stay open until that process ends, long after
# the program did.
session_exec() {
    local dir=$1
    shift
    local output status=0
    output=$(mktemp "$dir/output.XXXXXX")
    (
        . "$dir/env"
        exec "$@"
    ) >"$output" 2>&1 || status=$?
    cat "$output"
    rm -f "$output"
    return "$status"
}

# in_prefix <dir> <log> <command> [argument ...]: a step of the start, in the session, with no
# input, its output and Wine's errors added to <dir>/<log>.
in_prefix() {
    local dir=$1 log=$2
    shift 2
    (
        . "$dir/env"
        WINEDEBUG=-all,err+all exec "$@"
    ) </dev/null >>"$dir/$log" 2>&1
}

# The folder under /tmp where the prefix's wineserver keeps its socket, or nothing.
server_folder() {
    local name
    name=$(cat "$1/prefix/wineserver" 2>/dev/null) || return 0
    [ -n "$name" ] && echo "${TMPDIR:-/tmp}/$name"
}

# Kills, once the prefix's server has ended, what is left of its programs: Wine's processes whose
# environment names the prefix. One whose server ended as it started may wait for ever (as
# winedevice.exe may, when the server of wineboot -i is ended).
kill_leftovers() {
    local prefix=$1/prefix process
    for process in /proc/[0-9]*; do
        case $(readlink "$process/exe" 2>/dev/null) in
        */wine*) grep -qxzF "WINEPREFIX=$prefix" "$process/environ" 2>/dev/null &&
            kill -KILL "${process#/proc/}" 2>/dev/null ;;
        esac
    done
    return 0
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
    kill_leftovers "$dir"
    stop_pid_file "$dir/wineserver.pid"
    [ -z "$socket_dir" ] || rm -rf "$socket_dir"
    if [ -d "$dir/prefix" ] && [ -z "${VANTOREL_KEEP_WINE_PREFIX:-}" ]; then
        cp -f "$dir/prefix/user.reg" "$dir/user.reg" 2>/dev/null || true
        rm -rf "$dir/prefix"
    fi
}
