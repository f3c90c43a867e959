# shellcheck shell=bash
# The Wayland sessions' own parts, for ../session.sh: the GTK session's (a bus, a home and XDG
# folders of its own, no portal, no accessibility bridge), and a weston compositor on a socket
# of its own in the session's runtime folder, its desktop shell without a panel, a screen lock or
# animations, so that what it shows changes only when a window does.
#   wayland         weston drawn in a window of the session's Xvfb (its X11 backend), which gives
#                   it a seat with a keyboard and a pointer (xdotool on the Xvfb types and clicks
#                   into weston), and XWayland for X11 programs, up before the session is
#   wayland-noseat  weston's headless backend: an output and no seat at all
# <dir>/env sets WAYLAND_DISPLAY and leaves DISPLAY and GDK_BACKEND unset, as a Wayland desktop
# does; VANTOREL_XVFB_DISPLAY names the Xvfb, and for wayland VANTOREL_XWAYLAND_DISPLAY names
# XWayland's display, so that each test chooses what its desktop gives a program.

. "$here/gtk/session.sh"

wayland_socket=vantorel-wayland

# Whether weston answers on its socket (one round trip of wayland-info, whose listing it prints
# to $2). Until weston runs its loop a client that connects just waits: hence the bound.
wayland_answers() {
    XDG_RUNTIME_DIR=$1/runtime WAYLAND_DISPLAY=$wayland_socket timeout -k 1 5 wayland-info \
        >"$2" 2>/dev/null
}

# Runs the command $2... until it succeeds, $1 tenths of a second at most (a safety limit).
wait_until() {
    local tenths=$1 i
    shift
    for ((i = 0; i < tenths * 2; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# Whether weston offers a seat with a keyboard.
seat_has_keyboard() {
    wayland_answers "$1" "$1/wayland-info" && grep -q 'capabilities:.*keyboard' "$1/wayland-info"
}

# Whether weston's log names XWayland's display; writes it to $1/xwayland_display.
xwayland_listening() {
    sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$1/weston.log" | tail -n 1 \
        >"$1/xwayland_display"
    [ -s "$1/xwayland_display" ]
}

session_start() {
    local dir=$1 xvfb
    xvfb=$(tr -d '[:space:]' <"$dir/display")
    gtk_start "$dir" || return 1
    local backend=(--backend=headless-backend.so --width=1024 --height=640) xwayland=false
    if [ "$kind" = wayland ]; then
        backend=(--backend=x11-backend.so --width=1024 --height=768)
        xwayland=true
    fi
    cat >"$dir/weston.ini" <<INI
[core]
idle-time=0
xwayland=$xwayland
require-input=false

[shell]
panel-position=none
locking=false
background-color=0xff204060
animation=none
close-animation=none
startup-animation=none
focus-animation=none
INI
    start_recorded "$dir/weston.pid" env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET DISPLAY=":$xvfb" \
        XDG_RUNTIME_DIR="$dir/runtime" weston "${backend[@]}" --socket=$wayland_socket \
        --config="$dir/weston.ini" --log="$dir/weston.log" >"$dir/weston.out" 2>&1
    if ! wait_until 100 wayland_answers "$dir" "$dir/wayland-info"; then
        echo "session: weston did not answer (see $dir/weston.log)" >&2
        return 1
    fi
    # The seat is there once weston has its X11 window's keyboard and pointer.
    if [ "$kind" = wayland ] && ! wait_until 100 seat_has_keyboard "$dir"; then
        echo "session: weston has no seat with a keyboard (see $dir/wayland-info)" >&2
        return 1
    fi
    cat >>"$dir/env" <<ENV
export WAYLAND_DISPLAY=$wayland_socket
export VANTOREL_XVFB_DISPLAY=:$xvfb
unset DISPLAY GDK_BACKEND
ENV
    [ "$kind" = wayland ] || return 0
    # XWayland starts at the first X11 client of the display weston names; xdpyinfo answering is
    # the sign that it is up.
    if ! wait_until 100 xwayland_listening "$dir" ||
        ! wait_until 100 env DISPLAY="$(cat "$dir/xwayland_display")" timeout -k 1 10 xdpyinfo \
            >/dev/null 2>&1; then
        echo "session: XWayland did not answer (see $dir/weston.log)" >&2
        return 1
    fi
    echo "export VANTOREL_XWAYLAND_DISPLAY=$(cat "$dir/xwayland_display")" >>"$dir/env"
}

# weston ends its own clients and XWayland with it.
session_stop() {
    stop_pid_file "$1/weston.pid"
    gtk_stop "$1"
}
