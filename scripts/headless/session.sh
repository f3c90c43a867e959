#!/usr/bin/env bash
# A private GNUstep desktop without a screen, for tests and demos: an Xvfb server on a display
# number it picks itself, GNUstep defaults and user library in <dir>, its name server in a new
# folder under /tmp, the pasteboard server gpbs and the distributed notification server gdnc.
# Nothing of the user's own desktop or defaults is touched.
#
# Usage:
#   session.sh start <dir> [WIDTHxHEIGHT]
#       Starts the session (screen 1280x1024 unless given) and writes <dir>/env, which a shell
#       sources to use it: it exports DISPLAY, GNUSTEP_CONFIG_FILE and TMP. <dir> is created.
#   session.sh stop <dir>
#       Stops what start started, each by the process id it recorded, and removes its folder
#       under /tmp.
#   session.sh run <dir> [WIDTHxHEIGHT] -- <command> [argument ...]
#       Starts, runs the command inside the session, stops; exits with the command's status.
#
# In the session GNUstep draws its own window title bars (no window manager is needed) and a
# value set on the pasteboard by one process is there for the next, as on a desktop.
set -euo pipefail

. "$(dirname "$0")/common.sh"

start() {
    local dir=$1 screen=${2:-1280x1024}
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    local gnustep=$dir/GNUstep
    # A fresh start: nothing of an earlier session's defaults survives.
    rm -rf "$gnustep"
    mkdir -p "$gnustep/Defaults" "$gnustep/Library"
    # GNUstep's name server keeps its sockets under TMP, and a socket's path may not exceed 107
    # bytes: a folder deep in a build tree is too long, so TMP is a short new folder in /tmp.
    local tmp
    tmp=$(mktemp -d /tmp/vantorel-session.XXXXXX)
    echo "$tmp" >"$dir/tmp.path"
    # Only the user's folders are redirected; the system's stay where GNUstep was built to look.
    cat >"$gnustep/GNUstep.conf" <<EOF
GNUSTEP_USER_CONFIG_FILE=
GNUSTEP_USER_DEFAULTS_DIR=$gnustep/Defaults
GNUSTEP_USER_DIR_LIBRARY=$gnustep/Library
GNUSTEP_USER_DIR_APPS=$gnustep/Applications
EOF
    # GNUstep's own title bars: no window manager needed, and no "Failed to determine offsets".
    cat >"$gnustep/Defaults/NSGlobalDomain.plist" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>GSX11HandlesWindowDecorations</key>
    <string>NO</string>
</dict>
</plist>
EOF

    if ! start_xvfb "$dir" "$screen"; then
        stop "$dir"
        return 1
    fi
    local display
    display=:$(tr -d '[:space:]' <"$dir/display")

    cat >"$dir/env" <<EOF
export DISPLAY=$display
export GNUSTEP_CONFIG_FILE=$gnustep/GNUstep.conf
export TMP=$tmp
EOF
    # The pasteboard server and the distributed notification server of this session. A client
    # that finds no notification server launches one that runs on after the session; started
    # here, it is stopped with the session.
    start_server "$dir" "$tmp" gpbs GNUstepGSPasteboardServer || return 1
    start_server "$dir" "$tmp" gdnc GDNCServer
}

# start_server <dir> <tmp> <program> <registered name>: starts a GNUstep server of the session.
# Clients find it through the name server files under TMP (the registered name in base64), so
# its file there says it is ready.
start_server() {
    local dir=$1 tmp=$2 program=$3 name
    name=$(printf %s "$4" | base64 -w0)
    start_recorded "$dir/$program.pid" exec_in_session "$dir" "$program" --no-fork \
        >"$dir/$program.log" 2>&1
    for ((i = 0; i < 100; i++)); do
        [ -f "$tmp/NSMessagePort/names/$name" ] && return 0
        kill -0 "$(cat "$dir/$program.pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "session: $program did not start (see $dir/$program.log)" >&2
    stop "$dir"
    return 1
}

stop() {
    local dir=$1
    stop_pid_file "$dir/gdnc.pid"
    stop_pid_file "$dir/gpbs.pid"
    stop_pid_file "$dir/xvfb.pid"
    if [ -f "$dir/tmp.path" ]; then
        rm -rf "$(cat "$dir/tmp.path")"
        rm -f "$dir/tmp.path"
    fi
}

case "${1:-}" in
start) [ $# -ge 2 ] || usage; start "$2" "${3:-}" ;;
stop) [ $# -eq 2 ] || usage; stop "$2" ;;
run) [ $# -ge 4 ] || usage; shift; run "$@" ;;
*) usage ;;
esac
