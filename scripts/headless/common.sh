# shellcheck shell=bash
# Sourced by session.sh (and through it by each kind's part of a session), by the answering
# helpers and by the Windows end-to-end test: the steps they share. Messages are headed by the
# name of the script that sourced this file ("session:", "answer:").

# Prints the header comment of the script (its usage, up to its `set -euo` line) and exits 2.
usage() {
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
    exit 2
}

# Waits up to $2 tenths of a second for the file $1 to be non-empty.
wait_for_file() {
    local i
    for ((i = 0; i < $2; i++)); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# start_recorded <pid file> <command> [argument ...]: starts the command in the background and
# writes its process id to <pid file>. Redirections given with the call are the command's.
start_recorded() {
    local pid_file=$1
    shift
    "$@" &
    echo $! >"$pid_file"
}

# Whether process $1 has ended: it is gone, or a zombie (a process whose starter has exited waits
# for PID 1 to reap it, which may take seconds).
ended() {
    local state
    state=$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$1/status" 2>/dev/null) || return 0
    [ -z "$state" ] || [ "$state" = Z ]
}

# Stops the process whose id is in the file $1, if it still runs; KILL after two seconds.
stop_pid_file() {
    [ -f "$1" ] || return 0
    local pid i
    pid=$(cat "$1")
    rm -f "$1"
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for ((i = 0; i < 40; i++)); do
        ended "$pid" && return 0
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
}

# start_xvfb <dir> <WIDTHxHEIGHT>: an Xvfb server on a display number it picks itself, which it
# writes to <dir>/display once it accepts connections; its process id in <dir>/xvfb.pid, its
# output in <dir>/xvfb.log. Fails, saying so, when it has ended or has not come up within thirty
# seconds (a safety limit).
start_xvfb() {
    local dir=$1 screen=$2 i
    : >"$dir/display"
    start_recorded "$dir/xvfb.pid" Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp \
        -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1
    for ((i = 0; i < 300; i++)); do
        [ -s "$dir/display" ] && return 0
        kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "$(basename "$0" .sh): Xvfb did not start" >&2
    return 1
}

# show_logs <dir>: the end of each log in <dir>, on stderr, so that a start that failed says what
# its parts said where only its output is kept (a CI log).
show_logs() {
    local log
    for log in "$1"/*.log; do
        [ -s "$log" ] || continue
        echo "--- $log, its last 40 lines:" >&2
        tail -n 40 "$log" >&2
    done
}

# exec_in_session <dir> <command> [argument ...]: sources the session's <dir>/env and replaces
# the shell by the command: called in a subshell, in the background (where the process id
# recorded is then the command's own) or as a script's last step.
exec_in_session() {
    local dir=$1
    shift
    . "$dir/env"
    exec "$@"
}

# The run command of a session script, with the script's own start and stop:
# run <dir> [WIDTHxHEIGHT] -- <command> [argument ...] starts the session, runs the command in
# it and stops the session however the command ends; returns the command's status.
run() {
    session_dir=$1
    shift
    local screen=
    if [ "${1:-}" != "--" ]; then
        screen=${1:-}
        shift || true
    fi
    [ "${1:-}" = "--" ] || usage
    shift
    [ $# -gt 0 ] || usage
    start "$session_dir" $screen
    trap 'stop "$session_dir"' EXIT
    local status=0
    (exec_in_session "$session_dir" "$@") || status=$?
    return $status
}

# The newest visible window whose name is exactly $1 (any name when $1 is empty), or nothing.
# The newest, because a window just closed may linger a moment beside the next one.
find_window() {
    local pattern=.
    [ -z "$1" ] || pattern="^$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')\$"
    xdotool search --onlyvisible --name "$pattern" 2>/dev/null | sort -n | tail -n 1 || true
}

# Waits up to $2 seconds for a window named $1 (as find_window) and prints its id; fails,
# saying so, when none came.
wait_for_window() {
    local window i
    for ((i = 0; i < $2 * 10; i++)); do
        window=$(find_window "$1")
        if [ -n "$window" ]; then
            echo "$window"
            return 0
        fi
        sleep 0.1
    done
    echo "$(basename "$0" .sh): no window \"$1\" appeared within ${2}s" >&2
    return 1
}

# Waits up to $2 seconds (default 10) for the window $1 to go. It is watched closely: the next
# dialog may come up soon after.
wait_gone() {
    local i
    for ((i = 0; i < ${2:-10} * 20; i++)); do
        xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.05
    done
    return 1
}

# window_picture <window>: what the window shows now, as "<colours> <signature>" (nothing when
# it cannot be taken).
window_picture() {
    import -window "$1" -format '%k %#' info: 2>/dev/null || true
}

# wait_drawn <window> [<picture>]: waits until the window is drawn and still, the sign that it
# has taken what was typed or clicked: two pictures in a row, a tenth of a second apart, the
# same and of more than one colour, and other than <picture> when one is given (what it showed
# before the keys). Thirty seconds at most, a safety limit: then it goes on, and the answer's
# own checks tell what went wrong. Prints the picture.
wait_drawn() {
    local window=$1 before=${2:-} last= now= i
    for ((i = 0; i < 300; i++)); do
        now=$(window_picture "$window")
        if [ -n "$now" ] && [ "$now" = "$last" ] && [ "${now%% *}" -gt 1 ] &&
            [ "$now" != "$before" ]; then
            break
        fi
        last=$now
        sleep 0.1
    done
    echo "$now"
}

# Fails, saying so, unless the whole of window $1 lies within the screen: a dialog whose buttons
# are off the screen cannot be answered.
check_within_screen() {
    local X Y WIDTH HEIGHT SCREEN screen_width screen_height
    eval "$(xdotool getwindowgeometry --shell "$1")"
    read -r screen_width screen_height < <(xdotool getdisplaygeometry)
    if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt "$screen_width" ] ||
        [ $((Y + HEIGHT)) -gt "$screen_height" ]; then
        echo "$(basename "$0" .sh): window $1 is ${WIDTH}x${HEIGHT} at $X,$Y, beyond the" \
            "${screen_width}x${screen_height} screen" >&2
        return 1
    fi
}
