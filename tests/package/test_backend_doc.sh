#!/usr/bin/env bash
# The test backend's guide, word for word: its examples (the code under test, its two tests, the
# answers file and the commands of their runs) are taken out of docs/test-backend.md as the
# installed package holds it, run in a fresh folder against the installed package, and the log
# they leave must be the log the guide shows.
# Usage: test_backend_doc.sh <zip> <checkout>
zip=$1 checkout=$2
source "$(dirname "$0")/user.sh"
guide=${installed}docs/test-backend.md
example=$home/example
mkdir -p "$example"

# Each fenced block after a marker line goes to a file: "<!-- file: NAME -->" to NAME,
# "<!-- run -->" to run.sh (the guide's runs one after the other), "<!-- log: NAME -->" to
# expected-NAME.
awk -v out="$example" '
    /^<!-- file: .* -->$/ { target = $3; next }
    /^<!-- run -->$/ { target = "run.sh"; next }
    /^<!-- log: .* -->$/ { target = "expected-" $3; next }
    /^```/ && inside { inside = 0; target = ""; next }
    /^```/ && target != "" { inside = 1; if (!written[target]++) printf "" > (out "/" target); next }
    inside { print >> (out "/" target) }
' "$guide"
expect "the guide's examples have their parts" "$(cd "$example" && ls | tr '\n' ' ')" \
    "Export.hx ExportTest.hx ExportTypedTest.hx answers.txt expected-calls.log run.sh "

status=0
out=$(cd "$example" && as_user bash -eu run.sh 2>&1) || status=$?
expect "the runs succeed" "$status" 0
expect "the runs print what the guide says" "$out" $'export test passed\ntyped export test passed'
expect "the log is the guide's" "$(cat "$example/calls.log" 2>&1)" "$(cat "$example/expected-calls.log")"
summary
