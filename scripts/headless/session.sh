#!/usr/bin/env bash
# A private desktop without a screen, for tests, demos and benchmarks: an Xvfb server on a
# display number it picks itself, and what the kind of session adds to it, each of its parts
# under <dir>. Nothing of the user's own desktop, settings, bus or Wine prefix is touched.
#   gtk       a D-Bus session bus, a home and XDG folders of its own; GTK talks to X11 only,
#             uses its own file chooser (no portal) and loads no accessibility bridge
#   gnustep   GNUstep defaults and user library of its own, its name server's folder under /tmp,
#             the pasteboard server gpbs and the distributed notification server gdnc; GNUstep
#             draws its own window title bars
#   wine      a fresh Wine prefix in <dir>/prefix (about 10 s and 1.3 GB) and its wineserver,
#             with Wine's own processes running; no Mono, Gecko, debugger or menu builder; texts
#             between Unix and Windows in UTF-8 (LC_ALL=C.UTF-8), whatever the machine's locale
#   wayland   gtk's parts and a weston compositor on the Xvfb, with a seat and XWayland; DISPLAY
#             unset, as on a Wayland desktop (wayland/session.sh tells what it exports)
#   wayland-noseat  the same with weston's headless backend: no seat, no XWayland
#
# Usage:
#   session.sh <kind> start <dir> [WIDTHxHEIGHT]
#       Starts the session (screen 1280x1024 unless given) and writes <dir>/env, which a shell
#       sources to use it: it exports DISPLAY and the kind's own variables. <dir> is created;
#       a session left there by an interrupted run is stopped first. A start that fails says
#       which step failed and shows the end of each of its parts' logs (<dir>/*.log).
#   session.sh <kind> stop <dir>
#       Stops what start started, each part by the process id it recorded (Wine's programs by
#       their prefix too), and removes what it made outside <dir>. A Wine prefix is removed
#       unless VANTOREL_KEEP_WINE_PREFIX is set (its registry is left in <dir>/user.reg).
#   session.sh <kind> exec <dir> -- <command> [argument ...]
#       Runs the command in a started session; exits with its status. (In a wine session its
#       output is shown once it has ended: see wine/session.sh.)
#   session.sh <kind> run <dir> [WIDTHxHEIGHT] -- <command> [argument ...]
#       Starts, runs the command in the session, stops however it ends; exits with its status.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

kind=${1:-}
case $kind in
gtk | gnustep | wine) . "$here/$kind/session.sh" ;;
wayland | wayland-noseat) . "$here/wayland/session.sh" ;;
*) usage ;;
esac
shift

start() {
    local dir=$1 screen=${2:-1280x1024}
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    [ ! -f "$dir/env" ] || stop "$dir"
    session_prepare "$dir" || return 1
    if ! start_xvfb "$dir" "$screen"; then
        show_logs "$dir"
        stop "$dir"
        return 1
    fi
    echo "export DISPLAY=:$(tr -d '[:space:]' <"$dir/display")" >"$dir/env"
    session_start "$dir" || {
        show_logs "$dir"
        stop "$dir"
        return 1
    }
}

stop() {
    local dir
    dir=$(cd "$1" && pwd)
    session_stop "$dir"
    rm -f "$dir/env"
    stop_pid_file "$dir/xvfb.pid"
}

exec_in() {
    local dir=$1
    shift
    [ "${1:-}" = "--" ] || usage
    shift
    [ $# -gt 0 ] || usage
    [ -f "$dir/env" ] || { echo "session: no session in $dir" >&2; return 1; }
    if declare -F session_exec >/dev/null; then
        session_exec "$dir" "$@"
    else
        exec_in_session "$dir" "$@"
    fi
}

case "${1:-}" in
start) [ $# -ge 2 ] || usage; start "$2" "${3:-}" ;;
stop) [ $# -eq 2 ] || usage; stop "$2" ;;
exec) [ $# -ge 4 ] || usage; shift; exec_in "$@" ;;
run) [ $# -ge 4 ] || usage; shift; run "$@" ;;
*) usage ;;
esac
