#!/usr/bin/env bash
# The window a dialog of the GTK module belongs to, in a program with a window of its own (the
# stand-in host_window, which loads the module as the library does): the dialog's
# WM_TRANSIENT_FOR and its place on the screen, read from the X server once it is shown, and a
# screenshot of it kept. Runs in a GTK session (Xvfb, no window manager).
#
# Usage: parent.sh <host_window> <vantorel-gtk.so> <answer.sh> <screenshot.png> <case>
#   own-message, own-open  the program's window has the keyboard: a message box, an open chooser
#                          is transient for it and centred over it (kept on the screen)
#   other-focused          another program's window, mapped after the program's and over it, has
#                          the keyboard: the message box is still the program's window's
#   focused-below          the program has two windows, the lower one with the keyboard: the
#                          message box is the focused one's
#   none                   the program has no window: no transient hint, as without this
#   only-other             another program's window has the keyboard and the program has none:
#                          no transient hint either
#   portal                 the open chooser through the desktop portal (xdg-desktop-portal with
#                          its GTK backend, started here): the portal's window is transient for
#                          the library's stand-in, which is the program's and transient for the
#                          program's window, at its centre; the portal finds the parent it is given
set -euo pipefail
host_window=$1 module=$2 answer=$3 shot=$4 case=$5
headless=$(cd "$(dirname "$0")/../../../scripts/headless" && pwd)
. "$headless/common.sh"

fixture=$(mktemp -d)
pids=()
cleanup() {
    exec 4>&- 5>&- 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$fixture"
}
trap cleanup EXIT
fail() {
    echo "parent: $case: $*" >&2
    "$headless/screenshot.sh" "${shot%.png}-failed.png" || true
    exit 1
}

# Waits for a line matching $2 in the file $1 (a program's output), at most 30 s; prints it.
wait_line() {
    local i
    for ((i = 0; i < 300; i++)); do
        if grep -m 1 -E "$2" "$1"; then return 0; fi
        sleep 0.1
    done
    fail "no line \"$2\" in $1"
}

# The other program: its window mapped, with the keyboard; its id in $other.
start_other() {
    mkfifo "$fixture/other-in"
    "$host_window" window "Other program" 600 500 500 400 <"$fixture/other-in" \
        >"$fixture/other-out" &
    pids+=($!)
    exec 4>"$fixture/other-in"
    other=$(wait_line "$fixture/other-out" '^window ' | cut -d' ' -f2)
}

# The program that calls the dialog ($1, titled $2), with a window of its own when a geometry
# follows; its window's id in $own (empty for none).
start_host() {
    local kind=$1 title=$2
    shift 2
    mkfifo "$fixture/host-in"
    "$host_window" dialog "$module" "$kind" "$title" "$@" <"$fixture/host-in" \
        >"$fixture/host-out" &
    host_pid=$!
    pids+=($!)
    exec 5>"$fixture/host-in"
    wait_line "$fixture/host-out" '^ready' >/dev/null
    own=$(grep -m 1 '^window ' "$fixture/host-out" | cut -d' ' -f2 || true)
}

# Waits until the session bus has a process that owns the name $1, at most 30 s.
wait_owned() {
    local i
    for ((i = 0; i < 300; i++)); do
        gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true && return 0
        sleep 0.1
    done
    fail "no process took $1 on the session bus"
}

# The desktop portal and its GTK backend, the backend first: the portal looks for it as it
# starts. The backend serves the desktops its file names (UseIn=gnome).
start_portal() {
    export XDG_CURRENT_DESKTOP=gnome GTK_USE_PORTAL=1
    /usr/libexec/xdg-desktop-portal-gtk --replace >"$fixture/backend.log" 2>&1 &
    pids+=($!)
    wait_owned org.freedesktop.impl.portal.desktop.gtk
    /usr/libexec/xdg-desktop-portal --replace >"$fixture/portal.log" 2>&1 &
    pids+=($!)
    wait_owned org.freedesktop.portal.Desktop
}

# The program's window: off the screen's centre, so that centred over it is not centred on the
# screen.
geometry=(40 60 900 700)
title="Belongs to its program"
case $case in
own-message) start_host message "$title" "${geometry[@]}" ;;
own-open)
    # GTK's chooser is larger: a window that holds it, so that centred is neither the screen's
    # centre nor a corner.
    geometry=(150 120 1100 880) title="Open for its program"
    start_host open "$title" "${geometry[@]}"
    ;;
other-focused) start_host message "$title" "${geometry[@]}"; start_other ;;
portal)
    geometry=(150 120 1100 880) title="Open for its program"
    start_portal
    start_host open "$title" "${geometry[@]}"
    ;;
focused-below) start_host message "$title" "${geometry[@]}" 500 400 700 560 ;;
none) start_host message "$title" ;;
only-other) start_other; start_host message "$title" ;;
*) echo "parent: unknown case $case" >&2; exit 2 ;;
esac
echo go >&5

dialog=$(wait_for_window "$title" 30) || fail "the dialog did not come up"
wait_drawn "$dialog" >/dev/null
# "WM_TRANSIENT_FOR(WINDOW): window id # 0x..." or "WM_TRANSIENT_FOR:  not found."
hint=$(xprop -id "$dialog" WM_TRANSIENT_FOR)
transient_for=$(sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p' <<<"$hint")
"$headless/screenshot.sh" "$shot"

if [ "$case" = portal ]; then
    # The portal's window is the backend's; its parent is the stand-in, the program's own.
    [ -n "$transient_for" ] || fail "the portal's window has no parent ($hint)"
    stand_in_pid=$(xprop -id "$transient_for" _NET_WM_PID | sed -n 's/.* = //p')
    [ "$stand_in_pid" = "$host_pid" ] ||
        fail "the portal's parent $transient_for is of process ${stand_in_pid:-unknown}, not $host_pid"
    hint=$(xprop -id "$transient_for" WM_TRANSIENT_FOR)
    [ $(($(sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p' <<<"$hint"))) -eq $((own)) ] ||
        fail "the stand-in $transient_for is not transient for the program's window $own ($hint)"
    eval "$(xdotool getwindowgeometry --shell "$transient_for")"
    centre_x=$((geometry[0] + geometry[2] / 2)) centre_y=$((geometry[1] + geometry[3] / 2))
    ((X >= centre_x - 2 && X <= centre_x + 2 && Y >= centre_y - 2 && Y <= centre_y + 2)) ||
        fail "the stand-in is at $X,$Y, not at the program's window's centre $centre_x,$centre_y"
    ! grep -i "parent window" "$fixture/backend.log" || fail "the portal did not take its parent"
elif [ -z "$own" ]; then
    [ -z "$transient_for" ] || fail "transient for $transient_for, though the program has no window"
else
    [ -n "$transient_for" ] || fail "no WM_TRANSIENT_FOR ($hint); the program's window is $own"
    [ $((transient_for)) -eq $((own)) ] ||
        fail "transient for $transient_for, not the program's window $own (other: ${other:-none})"
    # Centred over the program's window, as far as the screen lets it be.
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    read -r screen_width screen_height < <(xdotool getdisplaygeometry)
    clamp() { local v=$1; ((v > $2 - $3)) && v=$(($2 - $3)); ((v < 0)) && v=0; echo "$v"; }
    want_x=$(clamp $((geometry[0] + (geometry[2] - WIDTH) / 2)) "$screen_width" "$WIDTH")
    want_y=$(clamp $((geometry[1] + (geometry[3] - HEIGHT) / 2)) "$screen_height" "$HEIGHT")
    if ((X < want_x - 4 || X > want_x + 4 || Y < want_y - 4 || Y > want_y + 4)); then
        fail "the ${WIDTH}x${HEIGHT} dialog is at $X,$Y, not centred over the program's" \
            "window (${geometry[*]}) at $want_x,$want_y"
    fi
fi

bash "$answer" escape "$title" || fail "the dialog was not closed"
wait_line "$fixture/host-out" '^answered' >/dev/null
echo "parent: $case ok (dialog $dialog, transient for ${transient_for:-nothing})"
