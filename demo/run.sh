#!/usr/bin/env bash
# Runs the compiled demo <work>/demo.n. With a display (and without --headless) its dialogs come
# up there for you to answer. Otherwise it runs in a private X session of its own, where a helper
# answers each dialog as a person would and leaves a screenshot of it in <work>/shots.
#
# Usage: demo/run.sh [--headless] <work folder holding demo.n> [demo option ...]
set -euo pipefail
headless=
if [ "${1:-}" = --headless ]; then
    headless=yes
    shift
fi
[ $# -ge 1 ] || { sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
work=$(cd "$1" && pwd)
shift
scripts=$(cd "$(dirname "$0")/../scripts/headless" && pwd)
cd "$work"

if [ -z "$headless" ] && [ -n "${DISPLAY:-}" ]; then
    exec neko demo.n -files "$work/files" "$@"
fi

echo "demo: no display to use; starting a private one, where a helper answers the dialogs"
rm -rf "$work/session" "$work/shots"
bash "$scripts/session.sh" start "$work/session"
trap 'bash "$scripts/session.sh" stop "$work/session"' EXIT
status=0
(
    . "$work/session/env"
    # The kill timeout ends a demo whose dialog nobody answered.
    timeout -s KILL 120 neko demo.n -files "$work/files" -answer "$scripts/answer.sh" \
        -shots "$work/shots" "$@"
) || status=$?
exit $status
