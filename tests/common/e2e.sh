#!/usr/bin/env bash
# One dialog of the product library, end to end as a user sees it: a Haxe program on the Neko VM
# opens it, the backend's answering helper (scripts/headless/<kind>/answer.sh) answers it as a
# person would (and saves a screenshot of it), and what Haxe got back must be the host value that
# answer means. Runs inside a session of scripts/headless/session.sh of that kind.
#
# Usage: e2e.sh <kind> <Dialogs.n> <folder of the ndll> <folder of Neko's std.ndll>
#               <screenshot.png> <case>
#   kind gtk:     message | question-ok | question-cancel | question-worker | question-long
#                 | save | save-cancel | save-document | save-missing | open | folder | settings
#   kind gnustep: message | question-ok | question-cancel | question-long | save | save-cancel
#                 | save-document | save-missing | open | folder | question-odd-host
# settings shows no dialog: the store of a Neko program is a file named after its bytecode.
# question-odd-host runs the program as a host whose command line, environment and working
# folder hold bytes that are not UTF-8 (a Latin-1 file name), which must not keep the dialog
# from showing.
set -euo pipefail
kind=$1 program=$2 ndll_dir=$3 neko_std_dir=$4 shot=$5 case=$6
headless=$(cd "$(dirname "$0")/../../scripts/headless" && pwd)

rm -f "$shot" "${shot%.png}-failed.png"
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir "$fixture/reports" "$fixture/pictures" "$fixture/exports"
touch "$fixture/reports/draft.txt"
export NEKOPATH="$ndll_dir:$neko_std_dir"

# What differs between the toolkits: the files of the pictures folder, the name typed in the save
# chooser, and how the open chooser is answered and what it gives.
case $kind in
gtk)
    # The first filter shows the pictures only: selecting all that is shown picks the two of them.
    touch "$fixture/pictures/report.txt" "$fixture/pictures/report2.png" \
        "$fixture/pictures/zebra.jpg"
    typed="q3 notes.txt"
    open_answer=(open-all "Open pictures" "$fixture/pictures")
    opened="Array [String \"$fixture/pictures/report2.png\", String \"$fixture/pictures/zebra.jpg\"]"
    ;;
gnustep)
    # With the filter, the first file offered that starts with "report" is report2.png; without
    # it, it would be report.txt.
    touch "$fixture/pictures/report.txt" "$fixture/pictures/report2.png" \
        "$fixture/pictures/zebra.png"
    # The filter's type is appended to the typed name.
    typed="q3 notes"
    open_answer=(open "Open a picture" "$fixture/pictures" report)
    opened="Array [String \"$fixture/pictures/report2.png\"]"
    ;;
*) echo "e2e: unknown kind $kind" >&2; exit 2 ;;
esac
saved="String \"$fixture/reports/q3 notes.txt\""

case $kind:$case in
*:message) dialog=(message) answer=(ok) expected=null ;;
*:question-ok) dialog=(question) answer=(ok) expected="Bool true" ;;
*:question-cancel) dialog=(question) answer=(cancel) expected="Bool false" ;;
# Asked for on a thread of the program's while its main thread goes on.
gtk:question-worker) dialog=(question-worker) answer=(ok) expected="Bool true" ;;
# Texts far too long for the screen: the window stays within it, Cancel where a hand can click.
*:question-long) dialog=(question-long) answer=(--within-screen cancel) expected="Bool false" ;;
gnustep:question-odd-host) dialog=(question -- "$(printf 'caf\351.txt')") answer=(ok)
    expected="Bool true" ;;
# Only a name is typed: the chooser starts in the initial folder.
*:save) dialog=(save "$fixture/reports") answer=(save "Save the report" "$typed")
    expected=$saved ;;
*:save-cancel) dialog=(save "$fixture/reports") answer=(escape "Save the report") expected=null ;;
# The current document as the folder: the chooser starts in its folder, its name suggested and
# replaced by the one typed. A folder that does not exist: the nearest one above it.
*:save-document) dialog=(save "$fixture/reports/draft.txt")
    answer=(save "Save the report" "$typed") expected=$saved ;;
*:save-missing) dialog=(save "$fixture/reports/gone/deeper")
    answer=(save "Save the report" "$typed") expected=$saved ;;
*:open) dialog=(open) answer=("${open_answer[@]}") expected=$opened ;;
*:folder) dialog=(folder) answer=(folder "Choose a folder" "$fixture/exports")
    expected="String \"$fixture/exports\"" ;;
gtk:settings)
    result=$(cd "$fixture" && timeout -s KILL 30 neko "$program" settings)
    file=$XDG_CONFIG_HOME/vantorel/$(basename "$program" .n).ini
    if [ "$result" != 'String "hello ✓"' ] || ! grep -qx 'greeting=hello ✓' "$file"; then
        echo "e2e settings: got $result; $file holds:"
        cat "$file" || true
        exit 1
    fi
    echo "e2e settings: $result, stored in $file"
    exit 0
    ;;
*) echo "e2e: unknown case $case" >&2; exit 2 ;;
esac

# The choosers start in the current folder (GTK's, as the session's desktop settings say).
folder=$fixture
if [ "$case" = question-odd-host ]; then
    folder=$fixture/$(printf 'caf\351')
    mkdir "$folder"
    export VANTOREL_NOTE="$(printf 'cr\350me')"
fi
(cd "$folder" && exec timeout -s KILL 60 neko "$program" "${dialog[@]}") \
    >"$fixture/result" 2>"$fixture/log" &
runner=$!
if ! "$headless/$kind/answer.sh" --shot "$shot" "${answer[@]}"; then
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
# Whatever the toolkit said on stderr goes to the test's output, where its warnings fail it.
cat "$fixture/log" >&2
echo "e2e $case: $result"
