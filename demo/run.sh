#!/usr/bin/env bash
# Runs the compiled demo <work>/demo.n. With a display (and without --headless) its dialogs come
# up there for you to answer. Otherwise it runs in a private X session of its own, where a helper
# answers each dialog as a person would and leaves a screenshot of it in <work>/shots. The
# session and the helper are those of the library's platform: gtk (the default) or mac (the
# mac/ sources on GNUstep).
#
# Usage: demo/run.sh [--headless] [--platform gtk|mac] <work folder holding demo.n> [demo option ...]
set -euo pipefail
headless= platform=gtk
while [ $# -gt 0 ]; do
    case $1 in
    --headless) headless=yes; shift ;;
    --platform) platform=${2:-}; shift 2 ;;
    *) break ;;
    esac
done
[ $# -ge 1 ] || { sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
work=$(cd "$1" && pwd)
shift
case $platform in
gtk) kind=gtk ;;
mac) kind=gnustep ;;
*) echo "demo: unknown platform $platform" >&2; exit 2 ;;
esac
tools=$(cd "$(dirname "$0")/../scripts/headless" && pwd)
cd "$work"

if [ -z "$headless" ] && [ -n "${DISPLAY:-}" ]; then
    exec neko demo.n -files "$work/files" "$@"
fi

echo "demo: no display to use; starting a private one, where a helper answers the dialogs"
rm -rf "$work/session" "$work/shots"
bash "$tools/session.sh" "$kind" start "$work/session"
trap 'bash "$tools/session.sh" "$kind" stop "$work/session"' EXIT
status=0
(
    . "$work/session/env"
    # The kill timeout ends a demo whose dialog nobody answered.
    timeout -s KILL 120 neko demo.n -files "$work/files" -answer "$tools/$kind/answer.sh" \
        -shots "$work/shots" "$@"
) || status=$?
exit $status
