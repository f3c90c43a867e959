#!/usr/bin/env bash
# The product library in the Neko VM under valgrind: Memory.n calls every primitive, the five
# dialogs included (answered by scripts/headless/<kind>/answer.sh as a person would), once in
# one run and three times in another. No leak of our code may grow with the rounds (leaks.awk,
# told our frames by frames.awk for the kind); for GTK, its and its libraries' own leaks are
# suppressed by tests/gtk/valgrind.supp. Runs inside a session of scripts/headless/session.sh of
# that kind; the two logs are kept in <log folder>.
#
# Usage: memory.sh <kind: gtk | gnustep> <Memory.n> <folder of the ndll>
#                  <folder of Neko's std.ndll> <log folder>
set -euo pipefail
kind=$1 program=$2 ndll_dir=$3 neko_std_dir=$4 logs=$5
here=$(cd "$(dirname "$0")" && pwd)
headless=$(cd "$here/../../scripts/headless" && pwd)

fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture/saved" "$fixture/opened" "$fixture/folder" "$logs"
touch "$fixture/opened/notes.txt"
export NEKOPATH="$ndll_dir:$neko_std_dir"

valgrind=(valgrind --leak-check=full --keep-debuginfo=yes --num-callers=40)
answer=("$headless/$kind/answer.sh")
case $kind in
gtk)
    valgrind+=(--undef-value-errors=no --suppressions="$here/../gtk/valgrind.supp")
    # valgrind slows the program down so much that its windows are drawn well before they take
    # keys: they are given a pause more.
    answer+=(--settle 2)
    ;;
gnustep) answer+=(--settle 1) ;;
*) echo "memory: unknown kind $kind" >&2; exit 2 ;;
esac

# run <rounds>: one valgrind run, its dialogs answered round by round.
run() {
    local rounds=$1 log=$logs/valgrind-$1.log
    (cd "$fixture" && exec timeout -s KILL 500 "${valgrind[@]}" \
        neko "$program" "$rounds" "$fixture/saved") >"$fixture/out-$rounds" 2>"$log" &
    local runner=$! round answered=0
    for ((round = 0; round < rounds; round++)); do
        "${answer[@]}" --timeout 120 ok &&
            "${answer[@]}" --timeout 60 ok &&
            "${answer[@]}" --timeout 60 save "Save, round $round" "saved $rounds $round" &&
            "${answer[@]}" --timeout 60 open "Open, round $round" "$fixture/opened" notes &&
            "${answer[@]}" --timeout 60 folder "Folder, round $round" "$fixture/folder" &&
            answered=$((answered + 1)) || break
    done
    if [ "$answered" -ne "$rounds" ]; then
        "$headless/screenshot.sh" "$logs/unanswered-$rounds.png" || true
        pkill -KILL -P "$runner" || true
    fi
    local status=0
    wait "$runner" || status=$?
    if [ "$status" -ne 0 ] || [ "$(cat "$fixture/out-$rounds")" != "rounds done: $rounds" ]; then
        echo "memory: the run of $rounds rounds failed (status $status)"
        cat "$fixture/out-$rounds"
        tail -30 "$log"
        exit 1
    fi
    grep -E 'definitely lost:|indirectly lost:' "$log" | sed "s/^==[0-9]*==/$rounds rounds:/"
}

run 1
run 3
awk -v kind="$kind" -f "$here/frames.awk" -f "$here/leaks.awk" "$logs/valgrind-1.log" \
    "$logs/valgrind-3.log"
