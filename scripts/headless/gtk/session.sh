#!/usr/bin/env bash
# A private GTK desktop without a screen, for tests and demos: an Xvfb server on a display number
# it picks itself, a D-Bus session bus of its own, and a home and XDG folders of its own under
# <dir>. Nothing of the user's own desktop, settings or bus is touched.
#
# Usage:
#   session.sh start <dir> [WIDTHxHEIGHT]
#       Starts the session (screen 1280x1024 unless given) and writes <dir>/env, which a shell
#       sources to use it. <dir> is created; an earlier session's home there is removed.
#   session.sh stop <dir>
#       Stops what start started, each by the process id it recorded.
#   session.sh run <dir> [WIDTHxHEIGHT] -- <command> [argument ...]
#       Starts, runs the command inside the session, stops; exits with the command's status.
#
# In the session GTK talks to X11 only, uses its own file chooser (no portal), keeps its
# settings in the session's home and loads no accessibility bridge, so that every run behaves
# the same. With the session's own bus given and no bridge, GTK starts no daemon of its own (no
# dbus-launch, no accessibility bus, no dconf-service): the bus and Xvfb are all there is to
# stop, each by its process id.
set -euo pipefail

. "$(dirname "$0")/../common.sh"

start() {
    local dir=$1 screen=${2:-1280x1024}
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    rm -rf "$dir/home" "$dir/runtime"
    mkdir -p "$dir/home/.config" "$dir/home/.local/share" "$dir/home/.cache" "$dir/runtime"
    chmod 700 "$dir/runtime"

    if ! start_xvfb "$dir" "$screen"; then
        stop "$dir"
        return 1
    fi

    : >"$dir/bus"
    start_recorded "$dir/dbus.pid" dbus-daemon --session --nofork --nopidfile --print-address=3 \
        3>"$dir/bus" >"$dir/dbus.log" 2>&1
    if ! wait_for_file "$dir/bus" 100; then
        echo "session: the D-Bus session bus did not start (see $dir/dbus.log)" >&2
        stop "$dir"
        return 1
    fi

    # GTK's settings in a file of this home; its file choosers start in the current folder (a
    # choice every desktop offers) rather than in the list of recent files.
    mkdir -p "$dir/home/.config/glib-2.0/settings"
    cat >"$dir/home/.config/glib-2.0/settings/keyfile" <<'KEYFILE'
[org/gtk/settings/file-chooser]
startup-mode='cwd'
KEYFILE

    cat >"$dir/env" <<ENV
export DISPLAY=:$(tr -d '[:space:]' <"$dir/display")
export DBUS_SESSION_BUS_ADDRESS='$(head -n 1 "$dir/bus")'
export HOME='$dir/home'
export XDG_CONFIG_HOME='$dir/home/.config'
export XDG_DATA_HOME='$dir/home/.local/share'
export XDG_CACHE_HOME='$dir/home/.cache'
export XDG_RUNTIME_DIR='$dir/runtime'
export GDK_BACKEND=x11
export GTK_USE_PORTAL=0
export GSETTINGS_BACKEND=keyfile
export NO_AT_BRIDGE=1
export GIO_USE_VFS=local
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE GIO_USE_PORTALS GTK_MODULES
ENV
}

stop() {
    stop_pid_file "$1/dbus.pid"
    stop_pid_file "$1/xvfb.pid"
}

case "${1:-}" in
start) [ $# -ge 2 ] || usage; start "$2" "${3:-}" ;;
stop) [ $# -eq 2 ] || usage; stop "$2" ;;
run) [ $# -ge 4 ] || usage; shift; run "$@" ;;
*) usage ;;
esac
