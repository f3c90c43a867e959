#!/usr/bin/env bash
# One dialog of the Windows library as shipped, end to end as a user sees it under Wine: the
# stand-in hxcpp host (dialog_runner) opens it, this script answers it as a person would (waits
# for the window, focuses it, types, presses Return or Escape, each once the window shows what
# the one before did) and saves a screenshot of it before the answer, and what the host got back must be the host value that answer means. Runs
# inside a Wine session of scripts/headless/session.sh.
#
# Usage: e2e.sh <dialog_runner.exe> <vantorel-debug.ndll> <screenshot.png> <case>
#   case: message | question-ok | question-cancel | question-long | save | save-cancel
#         | save-document | save-missing | save-slashes | save-mta | open | open-several | folder
#         | folder-cancel | question-over-window | save-over-window
set -euo pipefail
. "$(dirname "$0")/../../scripts/headless/common.sh"
[ $# -eq 4 ] || usage
runner=$1 ndll=$2 shot=$3 case=$4
[ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ] || { echo "e2e.sh: no Wine session" >&2; exit 2; }

rm -f "$shot" "${shot%.png}-failed.png"
mkdir -p "$(dirname "$shot")"
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir "$fixture/reports" "$fixture/pictures" "$fixture/exports ✓"
touch "$fixture/reports/draft.txt"
touch "$fixture/pictures/report.txt" "$fixture/pictures/report2.png" "$fixture/pictures/zebra.png"
# Windows names of the fixture's folders (Z: is /).
win() { winepath -w "$1"; }
reports=$(win "$fixture/reports") pictures=$(win "$fixture/pictures") exports=$(win "$fixture/exports ✓")

# What the runner is asked, which window comes up, how it is answered, what must come back.
host=() within_screen= fits=yes
case $case in
message)
    dialog=(message "Report saved ✓" "All 3 pages were written — é" 0)
    answer=(Return) expected=null ;;
question-ok)
    dialog=(question "Replace the report?" "The old one is kept as a copy." 0)
    answer=(Return) expected=true ;;
question-cancel)
    dialog=(question "Delete the report? ✓" "It cannot be undone — é" 1)
    answer=(Escape) expected=false ;;
# Texts far too long for the screen (a title of 10,000 characters without a space, a message
# of that word and 300 lines): the box stays within the screen, named by the title's start.
question-long)
    long=$(printf 'Title_long%.0s' {1..1000})
    dialog=(question "$long"
        "$long$(for ((line = 1; line <= 300; line++)); do printf '\nLine %d of a long message' "$line"; done)" 0)
    within_screen=1 answer=(Escape) expected=false ;;
# Only a name is typed: the file lands in the initial folder, with the first filter's extension.
save)
    dialog=(save "Save the report" "Where should it go?" "$reports" "Text files" "*.txt" "All files" "*.*")
    answer=(type "q3 notes" Return) expected="\"$reports\\q3 notes.txt\"" ;;
save-cancel)
    dialog=(save "Save the report" "Where should it go?" "$reports" "Text files" "*.txt")
    answer=(type "not saved" Escape) expected=null ;;
# The current document as the folder: the dialog starts in its folder, its name suggested and
# typed over. A folder that does not exist: the nearest one above it that does.
save-document)
    dialog=(save "Save the report" "" "$reports\\draft.txt" "Text files" "*.txt")
    answer=(type "q3 notes" Return) expected="\"$reports\\q3 notes.txt\"" ;;
save-missing)
    dialog=(save "Save the report" "" "$reports\\gone\\deeper" "Text files" " ; *.txt ;")
    answer=(type "q3 notes" Return) expected="\"$reports\\q3 notes.txt\"" ;;
save-slashes)
    dialog=(save "Save with slashes" "" "${reports//\\//}" "Text files" "*.txt")
    answer=(type "slashes" Return) expected="\"$reports\\slashes.txt\"" ;;
save-mta)
    host=(--mta)
    dialog=(save "Save from a multithreaded host" "COM was set up by the host" "$reports" "Notes" "*.md")
    answer=(type "from mta" Return) expected="\"$reports\\from mta.md\"" ;;
# A host with a window of its own, drawn from its main thread's loop, asks from another thread:
# the dialog belongs to that window, which is disabled meanwhile while its loop goes on (the
# runner checks these).
question-over-window)
    host=(--host-window)
    dialog=(question "Asked from a worker" "Over the host's window" 0)
    answer=(Return) expected=true ;;
save-over-window)
    host=(--host-window)
    dialog=(save "Saved from a worker" "Over the host's window" "$reports" "Notes" "*.md")
    answer=(type "from worker" Return) expected="\"$reports\\from worker.md\"" ;;
# The open dialog goes to the folder typed first, then takes the name(s) typed after it.
open)
    dialog=(open "Open a picture" "Choose one" "Pictures" "*.png" "Text files" "*.txt")
    answer=(type "$pictures" Return type "report2.png" Return)
    expected="[\"$pictures\\report2.png\"]" ;;
open-several)
    dialog=(open "Open several" "Choose any")
    answer=(type "$pictures" Return type '"zebra.png" "report.txt"' Return)
    expected="[\"$pictures\\zebra.png\", \"$pictures\\report.txt\"]" ;;
folder)
    dialog=(folder "Choose a folder" "For the exports")
    answer=(type "$exports" Return) expected="\"$exports\"" ;;
folder-cancel)
    dialog=(folder "Choose a folder" "For the exports")
    answer=(Escape) expected=null ;;
*) echo "e2e: unknown case $case" >&2; exit 2 ;;
esac
# The window is named by the title's first 1,000 characters (include/dialogs.h).
title=${dialog[1]:0:1000}

timeout -s KILL 60 wine "$runner" "${host[@]}" "$ndll" "${dialog[@]}" >"$fixture/result" 2>"$fixture/log" &
program=$!

# paste_text <text>: pastes the text into the focused field, as a person may: xdotool types a
# character outside the keyboard map by remapping a key for an instant, which Wine misses when it
# reads the map after that instant. xclip serves it from the X clipboard, which Wine reads.
paste_text() {
    printf '%s' "$1" | xclip -quiet -i -selection clipboard >/dev/null 2>&1 &
    local xclip=$! i
    for ((i = 0; i < 300; i++)); do
        [ "$(timeout 10 xclip -o -selection clipboard 2>/dev/null)" = "$1" ] && break
        sleep 0.1
    done
    xdotool key ctrl+v
    wait_drawn "$window" "$before" >/dev/null
    kill "$xclip" 2>/dev/null || true
    wait "$xclip" 2>/dev/null || true
}

answered=0
window=
# The dialog's window is found by its name, which is the title the library set (within a minute,
# a safety limit).
for ((i = 0; i < 600; i++)); do
    window=$(find_window "$title")
    [ -n "$window" ] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
if [ -n "$window" ]; then
    # Keys typed before the window is drawn and has the focus are lost: wait for both, then type.
    wait_drawn "$window" >/dev/null
    # A host with a window of its own renames it once its loop has drawn twenty frames with the
    # dialog up: only then is it answered.
    if [ "${host[*]}" = --host-window ]; then
        wait_for_window "dialog runner host: drew 20 frames under the dialog" 30 >/dev/null || true
    fi
    xdotool windowfocus --sync "$window"
    # A box beyond the screen fails, closed by Escape, which needs no button in reach.
    if [ -n "$within_screen" ] && ! check_within_screen "$window"; then
        import -window root "${shot%.png}-failed.png" 2>/dev/null || true
        fits=no
    fi
    for ((i = 0; i < ${#answer[@]}; i++)); do
        step=${answer[i]}
        last=$((i == ${#answer[@]} - 1))
        before=$(window_picture "$window")
        if [ "$step" = type ]; then
            i=$((i + 1))
            # The name field may hold text already: select it, type over it.
            xdotool key End shift+Home
            if LC_ALL=C grep -q '[^ -~]' <<<"${answer[i]}"; then
                paste_text "${answer[i]}"
            else
                xdotool type --delay 20 "${answer[i]}"
            fi
            wait_drawn "$window" "$before" >/dev/null
        else
            [ "$last" -eq 0 ] || import -window root "$shot"
            xdotool key "$step"
            # A key that leads on (into a folder) is done once the window shows where it led.
            [ "$last" -eq 1 ] || wait_drawn "$window" "$before" >/dev/null
        fi
    done
    answered=1
fi
# An answer the dialog did not take leaves it up (or another box over it): picture the screen
# then, and end the program rather than wait for its timeout (a minute at most for it to end).
for ((i = 0; i < 600; i++)); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$program" 2>/dev/null; then
    import -window root "${shot%.png}-failed.png" 2>/dev/null || true
    kill -KILL "$program" 2>/dev/null || true
fi
status=0
wait "$program" || status=$?
result=$(tr -d '\r' <"$fixture/result")
if [ "$answered" -eq 0 ] || [ "$fits" != yes ] || [ "$status" -ne 0 ] || [ "$result" != "$expected" ]; then
    [ -f "${shot%.png}-failed.png" ] || import -window root "${shot%.png}-failed.png" 2>/dev/null || true
    echo "e2e $case: window ${window:-never came}, exit status $status"
    echo "  expected: $expected"
    echo "  got:      $result"
    sed 's/^/  log: /' "$fixture/log"
    exit 1
fi
echo "e2e $case: $result"
