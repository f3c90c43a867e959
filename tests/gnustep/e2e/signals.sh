#!/usr/bin/env bash
# The signals of a Neko program with the product library loaded (Signals.hx): each group's
# first calls leave every signal as the program had it, and SIGTERM or SIGINT ends the program
# after the calls of every group as it ends one that never loaded the library, also while a
# dialog is up (their default action: the process ends, with 128 + the signal's number). Runs
# inside a GNUstep session of scripts/headless/session.sh.
#
# Usage: signals.sh <Signals.n> <folder of the ndll> <folder of Neko's std.ndll>
set -euo pipefail
program=$1 ndll_dir=$2 neko_std_dir=$3
headless=$(cd "$(dirname "$0")/../../../scripts/headless" && pwd)
. "$headless/common.sh"

export NEKOPATH="$ndll_dir:$neko_std_dir"
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
failed=
fail() {
    echo "signals: $*"
    failed=1
}

for group in clipboard screen settings browser key-state temp-folder initialize; do
    result=$(timeout -s KILL 60 neko "$program" dispositions "$group") || true
    [ "$result" = unchanged ] || fail "$group: $result"
done
timeout -s KILL 60 neko "$program" dispositions message >"$fixture/result" &
runner=$!
"$headless/gnustep/answer.sh" ok || fail "the message box was not answered"
wait "$runner" || true
[ "$(cat "$fixture/result")" = unchanged ] || fail "message: $(cat "$fixture/result")"

# ended_by <signal> <group>...: starts the program, which waits on its input (a pipe that stays
# open) after the groups' calls, with SIGINT and SIGTERM at their defaults (a shell starts a job
# in the background with SIGINT ignored); once it is ready (and its dialog is up, with the group
# message), sends it the signal and prints how it ended: its exit status, or "running" when it
# was still there after a minute (it is then killed).
ended_by() {
    local signal=$1 pid status i
    shift
    rm -f "$fixture/input" "$fixture/output"
    mkfifo "$fixture/input"
    exec 3<>"$fixture/input"
    env --default-signal=INT,TERM neko "$program" wait "$@" <"$fixture/input" >"$fixture/output" &
    pid=$!
    if ! wait_for_file "$fixture/output" 600; then
        echo "not ready"
    elif [[ " $* " == *" message "* ]] && ! wait_for_window Alert 60 >/dev/null; then
        echo "no dialog"
    else
        kill -s "$signal" "$pid"
        for ((i = 0; i < 600; i++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    if kill -0 "$pid" 2>/dev/null; then
        kill -s KILL "$pid"
        echo running
    fi
    status=0
    wait "$pid" || status=$?
    exec 3>&-
    echo "$status"
}

# The browser first: once the screen has made the application object, GNUstep's workspace shows
# a panel of its own for a URL no application takes.
every=(browser clipboard screen settings key-state temp-folder initialize)
for signal in TERM INT; do
    without=$(ended_by "$signal")
    number=$(kill -l "$signal")
    [ "$without" = $((128 + number)) ] || fail "SIG$signal ended the program without the library: $without"
    with=$(ended_by "$signal" "${every[@]}")
    [ "$with" = "$without" ] || fail "SIG$signal after every group's calls: $with, without them: $without"
    with=$(ended_by "$signal" "${every[@]}" message)
    [ "$with" = "$without" ] || fail "SIG$signal with a dialog up: $with, without: $without"
done
[ -z "$failed" ] || exit 1
echo "signals: all checks passed"
