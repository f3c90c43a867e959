#!/usr/bin/env bash
# The asynchronous dialogs on Neko with -D vantorel-test-backend: each answer reaches the program
# on the main thread, in the order asked, also when asked from another thread; a failure reaches
# the failure callback, or without one ends the program as an uncaught failure does; the dialogs
# take their arguments as they were when asked; the program's main returns at once and the
# program ends once the last answer came, also a program that runs no loop of its own.
# Usage: async.sh <checkout> <ndll folder holding <bin>/vantorel-debug.ndll> <work folder>
set -euo pipefail
src=$1 ndll=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/package_env.sh"
cd "$work"

for main in AsyncAnswered AsyncBare; do
    compile_cleanly "$main" -lib vantorel -D vantorel-test-backend -cp "$here" -main "$main" \
        -neko "$main.n"
done

cat >answers.txt <<'ANSWERS'
dialogs_dialog_box 1
dialogs_save_file "/s/report.txt"
dialogs_open_file 2 "/a" "/b"
dialogs_folder "/f"
ANSWERS

# run <case> [<program>]: sets out, err, status and log (the calls that reached the library).
run() {
    rm -f calls.log
    status=0
    out=$(env -u NEKOPATH VANTOREL_SCRIPTED_ANSWERS=answers.txt VANTOREL_SCRIPTED_LOG=calls.log \
        timeout -s KILL 30 neko "${2:-AsyncAnswered}.n" "$1" 2>err.txt) || status=$?
    err=$(cat err.txt)
    log=$(grep -v '^misc_initialize$' calls.log || true)
}

answers='main returned
message null on main
question true on main
save /s/report.txt on main
open [/a,/b] on main
folder /f on main'
calls='dialogs_message_box "t" "m" 1
dialogs_dialog_box "t" "m" 0
dialogs_save_file "t" "m" "/s" {1 "Text":"*.txt"}
dialogs_open_file "t" "m" {1 "Text":"*.txt"}
dialogs_folder "t" "m"'
for case in all threads; do
    run "$case"
    expect "$case: every answer, on the main thread, in order, and the program ends" \
        "$status $out" "0 $answers"
    expect "$case: the dialogs in order, each with its arguments as asked" "$log" "$calls"
    expect "$case: nothing on stderr" "$err" ""
done

run failures
expect "failures: each reaches its callback on the main thread, the next dialog still answers" \
    "$status $out" "0 main returned
message failed api(57) : type not string on main
question failed api(69) : type not string on main
save failed api(83) : type not string on main
open failed api(130) : type not string on main
folder failed api(180) : type not string on main
question true on main"

# Nothing but the answer keeps this program's loop open.
run "" AsyncBare
expect "a program without a loop of its own waits for its answer" "$status $out $err" \
    "0 main returned
folder /f "

run uncaught
expect "uncaught: the program ends with the failure" \
    "$status $out $(grep -c '^Uncaught exception - api(179) : type not string$' <<<"$err")" \
    "1 main returned 1"
summary
