#!/usr/bin/env bash
# Threads making the typed API's first calls at once, in fresh processes (cold starts): every
# run must give each thread its answer and set the library up once. Compiled with
# -D vantorel-test-backend, so the package's test backend (the build under test) is loaded.
# Usage: first_calls.sh <checkout> <ndll folder holding <bin>/vantorel-debug.ndll> <work folder>
set -euo pipefail
src=$1 ndll=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/package_env.sh"
cd "$work"

compile_cleanly "the first-calls program" -lib vantorel -D vantorel-test-backend -cp "$here" \
    -main FirstCalls -neko first.n
printf '%s\n' 'fileutils_get_temp_folder "/t/"' 'misc_get_key_state echo' \
    'display_get_screen_size 3 4' 'clipboard_get_text "c"' 'registry_get_value echo' \
    'clipboard_set_text echo' >answers.txt
# Without the lock most runs set the library up several times; one such run is a failure.
for run in $(seq 20); do
    rm -f calls.log
    expect "cold start $run" "$(env -u NEKOPATH VANTOREL_SCRIPTED_ANSWERS="$work/answers.txt" \
        VANTOREL_SCRIPTED_LOG="$work/calls.log" timeout -s KILL 30 neko first.n 2>&1)" ok
done
summary
