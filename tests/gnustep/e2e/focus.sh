#!/usr/bin/env bash
# Each dialog of the product library takes the keyboard as it comes up, as a person expects who
# starts a console program and types: a Haxe program on the Neko VM shows the dialogs one after
# the other (the save panel again at the end, as a program does that saves twice), and
# scripts/headless/gnustep/answer.sh --keys-only answers each with keys alone, no click first.
# What Haxe got back must be what those keys mean. Runs inside a GNUstep session of
# scripts/headless/session.sh.
#
# Usage: focus.sh <Dialogs.n> <folder of the ndll> <folder of Neko's std.ndll> <screenshot folder>
set -euo pipefail
program=$1 ndll_dir=$2 neko_std_dir=$3 shots=$4
headless=$(cd "$(dirname "$0")/../../../scripts/headless" && pwd)

mkdir -p "$shots"
rm -f "$shots"/focus-*.png
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir "$fixture/reports" "$fixture/pictures" "$fixture/exports"
touch "$fixture/pictures/report.txt" "$fixture/pictures/report2.png"

export NEKOPATH="$ndll_dir:$neko_std_dir"
timeout -s KILL 120 neko "$program" message question question save "$fixture/reports" open folder \
    save "$fixture/reports" >"$fixture/result" 2>"$fixture/log" &
runner=$!
answers=(
    "ok"
    "ok"
    "cancel"
    "save|Save the report|first"
    "open|Open a picture|$fixture/pictures|report"
    "folder|Choose a folder|$fixture/exports"
    "save|Save the report|second"
)
failed=
for i in "${!answers[@]}"; do
    IFS='|' read -r -a answer <<<"${answers[$i]}"
    if ! "$headless/gnustep/answer.sh" --keys-only --shot "$shots/focus-$i.png" "${answer[@]}"; then
        echo "focus: dialog $i (${answer[0]}) did not take the keys"
        "$headless/screenshot.sh" "$shots/focus-$i-failed.png" || true
        failed=1
        break
    fi
done
# The program would wait for an answer until its timeout: stop it now.
[ -z "$failed" ] || pkill -KILL -P "$runner" || true
status=0
wait "$runner" || status=$?
expected="null
Bool true
Bool false
String \"$fixture/reports/first.txt\"
Array [String \"$fixture/pictures/report2.png\"]
String \"$fixture/exports\"
String \"$fixture/reports/second.txt\""
result=$(cat "$fixture/result")
if [ -n "$failed" ] || [ "$status" -ne 0 ] || [ "$result" != "$expected" ]; then
    echo "focus: exit status $status"
    echo "  expected:"
    sed 's/^/    /' <<<"$expected"
    echo "  got:"
    sed 's/^/    /' <<<"$result"
    sed 's/^/  log: /' "$fixture/log"
    exit 1
fi
echo "focus: every dialog took the keys typed at it"
