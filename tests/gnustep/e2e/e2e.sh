#!/usr/bin/env bash
# One dialog of the product library, end to end as a user sees it: a Haxe program on the Neko VM
# opens it, scripts/headless/answer.sh answers it as a person would (and saves a screenshot of
# it), and what Haxe got back must be the host value that answer means. Runs inside a session
# of scripts/headless/session.sh.
#
# Usage: e2e.sh <Dialogs.n> <folder of the ndll> <folder of Neko's std.ndll> <screenshot.png>
#               message | question-ok | question-cancel | question-long | save | save-cancel |
#               save-document | save-missing | open | folder | question-odd-host
# question-odd-host runs the program as a host whose command line, environment and working
# folder hold bytes that are not UTF-8 (a Latin-1 file name), which must not keep the dialog
# from showing.
set -euo pipefail
program=$1 ndll_dir=$2 neko_std_dir=$3 shot=$4 case=$5
headless=$(cd "$(dirname "$0")/../../../scripts/headless" && pwd)

rm -f "$shot" "${shot%.png}-failed.png"
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir "$fixture/reports" "$fixture/pictures" "$fixture/exports"
# With the filter, the first file offered that starts with "report" is report2.png; without it,
# it would be report.txt.
touch "$fixture/pictures/report.txt" "$fixture/pictures/report2.png" "$fixture/pictures/zebra.png"
touch "$fixture/reports/draft.txt"

case $case in
message) dialog=(message) answer=(ok) expected=null ;;
question-ok) dialog=(question) answer=(ok) expected="Bool true" ;;
question-cancel) dialog=(question) answer=(cancel) expected="Bool false" ;;
# Texts far too long for the screen: the window stays within it, Cancel where a hand can click.
question-long) dialog=(question-long) answer=(--within-screen cancel) expected="Bool false" ;;
question-odd-host) dialog=(question -- "$(printf 'caf\351.txt')") answer=(ok) expected="Bool true" ;;
# The filter's type is appended to the typed name.
save) dialog=(save "$fixture/reports") answer=(save "Save the report" "q3 notes")
    expected="String \"$fixture/reports/q3 notes.txt\"" ;;
save-cancel) dialog=(save "$fixture/reports") answer=(escape "Save the report") expected=null ;;
# The current document as the folder: the panel starts in its folder, its name suggested and
# replaced by the one typed. A folder that does not exist: the nearest one above it that does.
save-document) dialog=(save "$fixture/reports/draft.txt") answer=(save "Save the report" "q3 notes")
    expected="String \"$fixture/reports/q3 notes.txt\"" ;;
save-missing) dialog=(save "$fixture/reports/gone/deeper") answer=(save "Save the report" "q3 notes")
    expected="String \"$fixture/reports/q3 notes.txt\"" ;;
open) dialog=(open) answer=(open "Open a picture" "$fixture/pictures" report)
    expected="Array [String \"$fixture/pictures/report2.png\"]" ;;
folder) dialog=(folder) answer=(folder "Choose a folder" "$fixture/exports")
    expected="String \"$fixture/exports\"" ;;
*) echo "e2e: unknown case $case" >&2; exit 2 ;;
esac

export NEKOPATH="$ndll_dir:$neko_std_dir"
folder=$fixture
if [ "$case" = question-odd-host ]; then
    folder=$fixture/$(printf 'caf\351')
    mkdir "$folder"
    export VANTOREL_NOTE="$(printf 'cr\350me')"
fi
(cd "$folder" && exec timeout -s KILL 60 neko "$program" "${dialog[@]}") \
    >"$fixture/result" 2>"$fixture/log" &
runner=$!
if ! "$headless/answer.sh" --shot "$shot" "${answer[@]}"; then
    "$headless/screenshot.sh" "${shot%.png}-failed.png" || true
    # The program would wait for an answer until its timeout: stop it now.
    pkill -KILL -P "$runner" || true
fi
status=0
wait "$runner" || status=$?
result=$(cat "$fixture/result")
if [ "$status" -ne 0 ] || [ "$result" != "$expected" ]; then
    echo "e2e $case: exit status $status"
    echo "  expected: $expected"
    echo "  got:      $result"
    sed 's/^/  log: /' "$fixture/log"
    exit 1
fi
echo "e2e $case: $result"
