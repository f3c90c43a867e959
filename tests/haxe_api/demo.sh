#!/usr/bin/env bash
# The demo end to end on the platform of this build: compiled with -lib vantorel, run in a
# private X session where a helper answers each dialog as a person would. The demo itself
# checks that every answer came back as the helper gave it; here each dialog must also have
# left its screenshot.
# Usage: demo.sh <checkout> <ndll folder holding <bin>/vantorel-debug.ndll> <work folder>
#                [<platform: gtk or mac>]
set -euo pipefail
src=$1 ndll=$2 work=$3 platform=${4:-gtk}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/package_env.sh"
cd "$work"
haxe -lib vantorel -cp "$src/demo" -main Demo -neko demo.n

status=0
bash "$src/demo/run.sh" --headless --platform "$platform" "$work" || status=$?
shots=$(find "$work/shots" -name '*.png' -size +1k 2>/dev/null | wc -l)
expect "the demo's exit status" "$status" 0
expect "screenshots of the dialogs" "$shots" 6
summary
