# shellcheck shell=bash
# The GTK session's own parts, for ../session.sh: a D-Bus session bus of its own, and a home and
# XDG folders of its own under <dir> (an earlier session's home there is removed). GTK talks to
# X11 only, uses its own file chooser (no portal), keeps its settings in the session's home and
# loads no accessibility bridge, so that every run behaves the same. With the session's own bus
# given and no bridge, GTK starts no daemon of its own (no dbus-launch, no accessibility bus, no
# dconf-service): the bus and the X server are all there is to stop, each by its process id.

# Before the X server: the folders.
gtk_prepare() {
    local dir=$1
    rm -rf "$dir/home" "$dir/runtime"
    mkdir -p "$dir/home/.config" "$dir/home/.local/share" "$dir/home/.cache" "$dir/runtime"
    chmod 700 "$dir/runtime"
}

# With the X server up: the bus, the settings, the environment (added to <dir>/env).
gtk_start() {
    local dir=$1
    : >"$dir/bus"
    start_recorded "$dir/dbus.pid" dbus-daemon --session --nofork --nopidfile --print-address=3 \
        3>"$dir/bus" >"$dir/dbus.log" 2>&1
    if ! wait_for_file "$dir/bus" 100; then
        echo "session: the D-Bus session bus did not start (see $dir/dbus.log)" >&2
        return 1
    fi

    # GTK's settings in a file of this home; its file choosers start in the current folder (a
    # choice every desktop offers) rather than in the list of recent files.
    mkdir -p "$dir/home/.config/glib-2.0/settings"
    cat >"$dir/home/.config/glib-2.0/settings/keyfile" <<'KEYFILE'
[org/gtk/settings/file-chooser]
startup-mode='cwd'
KEYFILE

    cat >>"$dir/env" <<ENV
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

gtk_stop() {
    stop_pid_file "$1/dbus.pid"
}

# The kind's parts, as ../session.sh calls them (the wayland kind builds on the same three).
session_prepare() { gtk_prepare "$1"; }
session_start() { gtk_start "$1"; }
session_stop() { gtk_stop "$1"; }
