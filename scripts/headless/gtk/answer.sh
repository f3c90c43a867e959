#!/usr/bin/env bash
# Answers the next GTK dialog on $DISPLAY the way a person would: waits for its window, focuses
# it, types or clicks, and confirms; optionally saves a screenshot of the screen just before the
# confirming key or click. Meant for the sessions of `session.sh gtk` (no window manager: windows
# get the keyboard by being focused).
#
# Usage: answer.sh [--shot <file.png>] [--timeout <seconds>] [--settle <seconds>] [--within-screen]
#                  <action> [argument ...]
#   ok                               presses Return in the message or question that is up (OK)
#   cancel                           clicks Cancel in the question that is up
#   save <title> <name>              types <name> in the save chooser titled <title>, confirms
#   open <title> <folder> <prefix>   in the open chooser titled <title>: types the path of the
#                                    first file of <folder> (by name) that starts with <prefix>
#                                    into the location, confirms
#   open-all <title> <folder>        goes to <folder>, selects every file the chooser shows
#                                    there (its filter applies), confirms
#   folder <title> <path>            chooses the folder <path> in the chooser titled <title>
#   escape <title>                   closes the window titled <title> with the Escape key
# Exits 0 once the window has gone, 1 when it never came or did not go; --timeout (default 30)
# bounds the wait for it to come. Each key or click is given once the window shows what the one
# before it did (drawn and still; common.sh's wait_drawn). --settle (default 0) adds a pause
# after the window is drawn and after the location field is opened, for a program that valgrind
# slows down so much that it is drawn well before it takes keys. A confirming key or click the
# window still shows after five seconds was lost: it is given once more. With --within-screen a
# window that does not lie wholly within the screen fails at once, unanswered. For a program
# that shows several dialogs, run it once per dialog, in their order: each run waits for its own
# dialog to come up.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/common.sh"
shot= within_screen= timeout=30 settle=0
while [ $# -gt 0 ]; do
    case $1 in
    --shot) shot=$2; shift 2 ;;
    --within-screen) within_screen=1; shift ;;
    --timeout) timeout=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    *) break ;;
    esac
done
[ $# -ge 1 ] || usage
[ -n "${DISPLAY:-}" ] || { echo "answer: DISPLAY is not set" >&2; exit 2; }
action=$1
shift

# Waits for the window named $1 (any window when $1 is empty), gives it the keyboard and prints
# its id.
wait_window() {
    local window
    window=$(wait_for_window "$1" "$timeout") || return 1
    # GTK maps the window before it has drawn it and taken its size.
    wait_drawn "$window" >/dev/null
    settle
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    [ -z "$within_screen" ] || check_within_screen "$window" || return 1
    echo "$window"
}

# Confirms with the key $1 (or, for "click", a click at $2,$3), once more if the window still
# shows after five seconds.
confirm() {
    local try
    for try in 1 2; do
        if [ "$1" = click ]; then
            xdotool mousemove "$2" "$3" click 1
        else
            xdotool key "$1"
        fi
        wait_gone "$window" 5 && return 0
        xdotool windowfocus --sync "$window" 2>/dev/null || true
    done
    return 1
}

take_shot() {
    [ -z "$shot" ] || "$here/screenshot.sh" "$shot"
}

# The pause of --settle, if any.
settle() {
    [ "$settle" = 0 ] || sleep "$settle"
}

# keys <xdotool key or type arguments...>: gives them to the window, then waits until it shows
# what they did.
keys() {
    local before
    before=$(window_picture "$window")
    xdotool "$@"
    wait_drawn "$window" "$before" >/dev/null
}

# Types $1 into the chooser's location field (Ctrl+L opens it; what it held is replaced).
type_location() {
    xdotool key ctrl+l
    settle
    xdotool key ctrl+a
    keys type --delay 20 "$1"
}

case $action in
ok)
    [ $# -eq 0 ] || usage
    window=$(wait_window "")
    take_shot
    confirm Return || true
    ;;
cancel)
    [ $# -eq 0 ] || usage
    window=$(wait_window "")
    take_shot
    # "Cancel" is the left one of the question's two buttons along its bottom edge.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    confirm click $((X + WIDTH / 4)) $((Y + HEIGHT - 16)) || true
    ;;
save)
    [ $# -eq 2 ] || usage
    window=$(wait_window "$1")
    # The name field has the keyboard.
    xdotool key ctrl+a
    keys type --delay 20 "$2"
    take_shot
    confirm Return || true
    ;;
open)
    [ $# -eq 3 ] || usage
    name=$(cd "$2" && find . -maxdepth 1 -type f -name "$3*" | sed 's|^\./||' | LC_ALL=C sort |
        head -n 1)
    [ -n "$name" ] || { echo "answer: no file in $2 starts with $3" >&2; exit 1; }
    window=$(wait_window "$1")
    type_location "${2%/}/$name"
    take_shot
    confirm Return || true
    ;;
open-all)
    [ $# -eq 2 ] || usage
    window=$(wait_window "$1")
    type_location "${2%/}/"
    # The list shows the folder once it has been read; then it has the keyboard.
    keys key Return
    keys key ctrl+a
    take_shot
    confirm Return || true
    ;;
folder)
    [ $# -eq 2 ] || usage
    window=$(wait_window "$1")
    type_location "${2%/}/"
    take_shot
    confirm Return || true
    ;;
escape)
    [ $# -eq 1 ] || usage
    window=$(wait_window "$1")
    take_shot
    confirm Escape || true
    ;;
*) usage ;;
esac
wait_gone "$window" 20 || {
    echo "answer: window $window is still up after the answer" >&2
    exit 1
}
