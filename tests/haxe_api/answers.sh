#!/usr/bin/env bash
# The test backend's answers as a test writes them, on Neko with -D vantorel-test-backend: a
# malformed line is answered as if it were not there and reported once, on stderr and in the
# log, with its line number; blank lines, comments and lines ending in CR LF are none; with
# VANTOREL_SCRIPTED_STRICT=1 the report ends the program instead.
# Usage: answers.sh <checkout> <ndll folder holding <bin>/vantorel-debug.ndll> <work folder>
set -euo pipefail
src=$1 ndll=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/package_env.sh"
cd "$work"

compile_cleanly "the answered program" -lib vantorel -D vantorel-test-backend -cp "$here" \
    -main Answered -neko answered.n

# run <answers> <calls...>: runs the program on those answers (a file of those lines), with
# stderr and stdout apart; sets out, err, status and log.
run() {
    printf '%s\n' "$1" >answers.txt
    shift
    rm -f calls.log
    status=0
    out=$(env -u NEKOPATH VANTOREL_SCRIPTED_ANSWERS=answers.txt VANTOREL_SCRIPTED_LOG=calls.log \
        "${extra_env[@]}" timeout -s KILL 30 neko answered.n "$@" 2>err.txt) || status=$?
    err=$(cat err.txt)
    log=$(grep -v '^misc_initialize$' calls.log || true)
}
extra_env=()

# <answers line> | <call> | <what it gives> | <the log's line of the call> | what is wrong
cases=$(cat <<'CASES'
dialogs_open_file "/p"|open|null|dialogs_open_file "t" "m" null|dialogs_open_file takes a count N, then up to N texts ("...") or null
dialogs_open_file 1 "/a" "/b"|open|null|dialogs_open_file "t" "m" null|dialogs_open_file takes a count N, then up to N texts ("...") or null
dialogs_open_file -1|open|null|dialogs_open_file "t" "m" null|dialogs_open_file takes a count N, then up to N texts ("...") or null
dialogs_dialog_box true|question|false|dialogs_dialog_box "t" "m" 0|dialogs_dialog_box takes an int
dialogs_dialogbox 1|question|false|dialogs_dialog_box "t" "m" 0|no function is named dialogs_dialogbox
dialogs_save_file "C:\Users\me"|save|null|dialogs_save_file "t" "m" "" null|dialogs_save_file takes a text ("..." with the escapes \\ \" \n \t \xHH) or null
dialogs_folder "/unfinished|folder|null|dialogs_folder "t" "m"|dialogs_folder takes a text ("..." with the escapes \\ \" \n \t \xHH) or null
dialogs_folder /no/quotes|folder|null|dialogs_folder "t" "m"|dialogs_folder takes a text ("..." with the escapes \\ \" \n \t \xHH) or null
clipboard_get_text "a" "b"|text|null|clipboard_get_text|clipboard_get_text takes a text ("..." with the escapes \\ \" \n \t \xHH) or null
misc_get_key_state 1x|key|0|misc_get_key_state 97|misc_get_key_state takes an int or echo
misc_get_key_state 99999999999|key|0|misc_get_key_state 97|misc_get_key_state takes an int or echo
display_get_screen_size 800|screen|"0x0"|display_get_screen_size|display_get_screen_size takes two ints, W H
registry_set_value no|store|"stored"|registry_set_value 1 "k" "n" "v"|registry_set_value takes an int
dialogs_message_box 1|question|false|dialogs_dialog_box "t" "m" 0|dialogs_message_box takes no answer
dialogs_dialog_box|question|false|dialogs_dialog_box "t" "m" 0|dialogs_dialog_box takes an int
CASES
)
while IFS='|' read -r line call gives logged problem; do
    run "$line" "$call"
    quoted=$(sed 's/\\/\\\\/g; s/"/\\"/g' <<<"$line")
    quoted_problem=$(sed 's/\\/\\\\/g; s/"/\\"/g' <<<"$problem")
    expect "$line: the program gets the default answer" "$out" "$call $gives"
    expect "$line: reported on stderr" "$err" \
        "vantorel test backend: answers.txt line 1 is malformed and left out: $problem: \"$quoted\""
    expect "$line: reported in the log after the call" "$log" \
        "$logged"$'\n'"malformed_answer 1 \"$quoted\" \"$quoted_problem\""
done <<<"$cases"

# Blank lines, comments and lines that end in CR LF are none; a malformed line among good ones is
# reported with its own number, once while the answers stay as they are, and the good lines
# answer.
run $'# the dialogs\r\n\r\n   \ndialogs_folder "/f"\r\ndialogs_folder 7\ndialogs_dialog_box 1\r' \
    folder question question
expect "good lines answer" "$out" $'folder "/f"\nquestion true\nquestion true'
expect "the malformed line, reported once" "$err" \
    'vantorel test backend: answers.txt line 5 is malformed and left out: dialogs_folder takes a text ("..." with the escapes \\ \" \n \t \xHH) or null: "dialogs_folder 7"'
expect "the log, the report once" "$log" 'dialogs_folder "t" "m"
malformed_answer 5 "dialogs_folder 7" "dialogs_folder takes a text (\"...\" with the escapes \\\\ \\\" \\n \\t \\xHH) or null"
dialogs_dialog_box "t" "m" 0
dialogs_dialog_box "t" "m" 0'

# Valid answers of every form report nothing.
run 'dialogs_open_file 3 "/a"   null
misc_get_key_state -7
display_get_screen_size 1 2
dialogs_save_file "a\x41\\\"\n"
registry_set_value 0' open key screen save store
expect "every form of answer" "$out" 'open [/a,null,/scripted/2]
key -7
screen "1x2"
save "aA\"
"
store "api(293) : setting not stored"'
expect "nothing reported" "$err" ""

# vantorel.testing without the files' variables.
expect "Answers and CallLog without the variables" \
    "$(env -u NEKOPATH -u VANTOREL_SCRIPTED_ANSWERS -u VANTOREL_SCRIPTED_LOG timeout -s KILL 30 \
        neko answered.n save-answers read-log 2>&1)" \
    'save-answers "vantorel.testing.Answers: VANTOREL_SCRIPTED_ANSWERS names no answers file"
read-log "vantorel.testing.CallLog: VANTOREL_SCRIPTED_LOG names no log"'

# Strict: the first call that reads a malformed line reports it and ends the program.
extra_env=(VANTOREL_SCRIPTED_STRICT=1)
run 'dialogs_dialog_box yes' message question folder
expect "strict: the program ends at the call" "$status $out" "65 message null"
expect "strict: the report and the end, on stderr" "$err" \
    'vantorel test backend: answers.txt line 1 is malformed: dialogs_dialog_box takes an int: "dialogs_dialog_box yes"
vantorel test backend: the program ends (status 65), as VANTOREL_SCRIPTED_STRICT asks'
expect "strict: the log, up to the call" "$log" 'dialogs_message_box "t" "m" 0
dialogs_dialog_box "t" "m" 0
malformed_answer 1 "dialogs_dialog_box yes" "dialogs_dialog_box takes an int"'
run 'dialogs_dialog_box 1' question
expect "strict: good answers answer" "$status $out $err" "0 question true "
extra_env=(VANTOREL_SCRIPTED_STRICT=0)
run 'dialogs_dialog_box yes' question
expect "VANTOREL_SCRIPTED_STRICT=0 is not strict" "$status $out" "0 question false"
summary
