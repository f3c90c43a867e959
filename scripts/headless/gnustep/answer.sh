#!/usr/bin/env bash
# Answers the next GNUstep dialog on $DISPLAY the way a person would: waits for its window,
# clicks or types, and confirms; optionally saves a screenshot of the screen just before the
# confirming click or key. Meant for the sessions of `session.sh gnustep` (GNUstep's own title
# bars).
#
# Usage: answer.sh [--shot <file.png>] [--timeout <seconds>] [--settle <seconds>] [--keys-only]
#                  [--within-screen] <action> [argument ...]
#   ok                               clicks OK in the alert that is up (titled "Alert")
#   cancel                           clicks Cancel in the OK/Cancel alert that is up
#   save <title> <name>              types <name> in the save panel titled <title>, confirms
#   open <title> <folder> <prefix>   in the open panel titled <title>: goes to <folder>, picks
#                                    the first file shown there whose name starts with <prefix>,
#                                    confirms
#   folder <title> <path>            chooses the folder <path> in the panel titled <title>
#   escape <title>                   closes the window titled <title> with the Escape key
# Exits 0 once the window has gone, 1 when it never came or did not go; --timeout (default 30)
# bounds the wait for it to come. Each key or click is given once the window shows what the one
# before it did (drawn and still; common.sh's wait_drawn); --settle (default 0) adds a pause
# after the window is drawn, for a program that valgrind slows down so much that it is drawn
# well before it takes input. With --keys-only nothing is clicked: the keys are typed at the
# dialog as it comes up (OK is Return, Cancel is Escape), which shows whether it took the
# keyboard by itself. With --within-screen a window that does not lie wholly within the screen
# fails at once, unanswered. For a program that shows several dialogs, run it once per
# dialog, in their order: each run waits for its own dialog to come up.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/common.sh"
shot= within_screen= timeout=30 settle=0 keys_only=
while [ $# -gt 0 ]; do
    case $1 in
    --shot) shot=$2; shift 2 ;;
    --within-screen) within_screen=1; shift ;;
    --timeout) timeout=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --keys-only) keys_only=1; shift ;;
    *) break ;;
    esac
done
[ $# -ge 1 ] || usage
[ -n "${DISPLAY:-}" ] || { echo "answer: DISPLAY is not set" >&2; exit 2; }
action=$1
shift

# Waits for the window named $1 and prints its id.
wait_window() {
    local window
    window=$(wait_for_window "$1" "$timeout") || return 1
    # A window takes input only once GNUstep has drawn and ordered it in.
    wait_drawn "$window" >/dev/null
    [ "$settle" = 0 ] || sleep "$settle"
    [ -z "$within_screen" ] || check_within_screen "$window" || return 1
    echo "$window"
}

take_shot() {
    [ -z "$shot" ] || "$here/screenshot.sh" "$shot"
}

# Clicks at $1,$2 as a hand does: press, a moment, release. GNUstep can miss the release of an
# instant click while it is busy.
click_at() {
    xdotool mousemove "$1" "$2" mousedown 1 sleep 0.1 mouseup 1
}

# Clicks the heading of window $1 (an alert's or a panel's title text, under its title bar), as
# a person may do before typing into a window; --keys-only leaves it out, to see that the
# window took the keyboard by itself. A click on the title bar would start a move.
activate() {
    [ -z "$keys_only" ] || return 0
    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    click_at $((X + WIDTH / 2)) $((Y + 45))
    wait_drawn "$1" >/dev/null
}

# keys <xdotool key or type arguments...>: gives them to the window, then waits until it shows
# what they did.
keys() {
    local before
    before=$(window_picture "$window")
    xdotool "$@"
    wait_drawn "$window" "$before" >/dev/null
}

# Clicks the alert's button whose centre is $2 pixels left of the window's right edge, 22 above
# its bottom (buttons sit at the lower right, "OK" rightmost). A click the alert still shows
# after five seconds was lost: it is given once more.
click_alert_button() {
    local window=$1 from_right=$2 X Y WIDTH HEIGHT SCREEN
    activate "$window"
    take_shot
    eval "$(xdotool getwindowgeometry --shell "$window")"
    click_at $((X + WIDTH - from_right)) $((Y + HEIGHT - 22))
    wait_gone "$window" 5 || click_at $((X + WIDTH - from_right)) $((Y + HEIGHT - 22))
}

case $action in
ok | cancel)
    [ $# -eq 0 ] || usage
    window=$(wait_window Alert)
    if [ -n "$keys_only" ]; then
        take_shot
        if [ "$action" = ok ]; then xdotool key Return; else xdotool key Escape; fi
    elif [ "$action" = ok ]; then
        click_alert_button "$window" 47
    else
        click_alert_button "$window" 127
    fi
    ;;
save)
    [ $# -eq 2 ] || usage
    window=$(wait_window "$1")
    activate "$window"
    # The Name field has the keyboard focus; it may still hold the name typed the last time.
    xdotool key End shift+Home
    xdotool type --delay 20 "$2"
    take_shot
    xdotool key Return
    ;;
open)
    [ $# -eq 3 ] || usage
    window=$(wait_window "$1")
    activate "$window"
    xdotool key End shift+Home
    # Typing a folder's path makes the browser follow it; what is typed after it, alone in the
    # field, selects the first entry shown there that starts with it.
    keys type --delay 20 "${2%/}/"
    xdotool key shift+Home
    keys type --delay 20 "$3"
    take_shot
    xdotool key Return
    ;;
folder)
    [ $# -eq 2 ] || usage
    window=$(wait_window "$1")
    activate "$window"
    xdotool key End shift+Home
    keys type --delay 20 "${2%/}/"
    # An empty Name field leaves the folder the browser shows as the choice.
    keys key shift+Home BackSpace
    take_shot
    xdotool key Return
    ;;
escape)
    [ $# -eq 1 ] || usage
    window=$(wait_window "$1")
    activate "$window"
    take_shot
    xdotool key Escape
    ;;
*) usage ;;
esac
wait_gone "$window" || {
    echo "answer: window $window is still up after the answer" >&2
    exit 1
}
