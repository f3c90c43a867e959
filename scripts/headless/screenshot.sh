#!/usr/bin/env bash
# Saves a picture of the whole screen of $DISPLAY (a session of session.sh, say).
#
# Usage: screenshot.sh <file.png>
set -euo pipefail
[ $# -eq 1 ] || { sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "screenshot: DISPLAY is not set" >&2; exit 2; }
mkdir -p "$(dirname "$1")"
import -window root "$1"
