#!/usr/bin/env bash
# The named keys of the typed API against each platform's own codes, on Neko with -lib vantorel:
# against the Windows SDK's and X's headers (with the scripted platform), or against keys
# pressed with xdotool (with the GTK product, in a private X session).
# Usage: keys.sh <checkout> <ndll folder holding <bin>/vantorel-debug.ndll> <work folder>
#                headers <winuser.h> <keysymdef.h> | press
set -euo pipefail
src=$1 ndll=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/package_env.sh"
cd "$work"

compile_cleanly "the key test" -lib vantorel -cp "$here" -main KeyCodes -neko keys.n
exec timeout -s KILL 120 neko keys.n "$@"
