# shellcheck shell=bash
# The GNUstep session's own parts, for ../session.sh: GNUstep defaults and user library in
# <dir>/GNUstep (made afresh each time), its name server in a new folder under /tmp, the
# pasteboard server gpbs and the distributed notification server gdnc. <dir>/env exports
# GNUSTEP_CONFIG_FILE and TMP too. GNUstep draws its own window title bars (no window manager is
# needed) and a value set on the pasteboard by one process is there for the next, as on a
# desktop.

# Before the X server: the defaults, the configuration, the name server's folder.
session_prepare() {
    local dir=$1
    local gnustep=$dir/GNUstep
    # A fresh start: nothing of an earlier session's defaults survives.
    rm -rf "$gnustep"
    mkdir -p "$gnustep/Defaults" "$gnustep/Library"
    # GNUstep's name server keeps its sockets under TMP, and a socket's path may not exceed 107
    # bytes: a folder deep in a build tree is too long, so TMP is a short new folder in /tmp.
    mktemp -d /tmp/vantorel-session.XXXXXX >"$dir/tmp.path"
    # Only the user's folders are redirected; the system's stay where GNUstep was built to look.
    cat >"$gnustep/GNUstep.conf" <<CONF
GNUSTEP_USER_CONFIG_FILE=
GNUSTEP_USER_DEFAULTS_DIR=$gnustep/Defaults
GNUSTEP_USER_DIR_LIBRARY=$gnustep/Library
GNUSTEP_USER_DIR_APPS=$gnustep/Applications
CONF
    # GNUstep's own title bars: no window manager needed, and no "Failed to determine offsets".
    cat >"$gnustep/Defaults/NSGlobalDomain.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>GSX11HandlesWindowDecorations</key>
    <string>NO</string>
</dict>
</plist>
PLIST
}

# With the X server up: the environment, then the pasteboard server and the distributed
# notification server of this session. A client that finds no notification server launches one
# that runs on after the session; started here, it is stopped with the session.
session_start() {
    local dir=$1 tmp
    tmp=$(cat "$dir/tmp.path")
    cat >>"$dir/env" <<ENV
export GNUSTEP_CONFIG_FILE=$dir/GNUstep/GNUstep.conf
export TMP=$tmp
ENV
    start_server "$dir" "$tmp" gpbs GNUstepGSPasteboardServer &&
        start_server "$dir" "$tmp" gdnc GDNCServer
}

# start_server <dir> <tmp> <program> <registered name>: starts a GNUstep server of the session.
# Clients find it through the name server files under TMP (the registered name in base64), so
# its file there says it is ready.
start_server() {
    local dir=$1 tmp=$2 program=$3 name i
    name=$(printf %s "$4" | base64 -w0)
    start_recorded "$dir/$program.pid" exec_in_session "$dir" "$program" --no-fork \
        >"$dir/$program.log" 2>&1
    for ((i = 0; i < 100; i++)); do
        [ -f "$tmp/NSMessagePort/names/$name" ] && return 0
        kill -0 "$(cat "$dir/$program.pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "session: $program did not start (see $dir/$program.log)" >&2
    return 1
}

session_stop() {
    local dir=$1
    stop_pid_file "$dir/gdnc.pid"
    stop_pid_file "$dir/gpbs.pid"
    if [ -f "$dir/tmp.path" ]; then
        rm -rf "$(cat "$dir/tmp.path")"
        rm -f "$dir/tmp.path"
    fi
}
