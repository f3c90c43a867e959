#!/usr/bin/env bash
# Builds the library, compiles the demo with -lib vantorel to Neko and runs it. With a display
# the dialogs come up there for you to answer; without one the demo gets an X server of its own,
# a helper answers each dialog as a person would, and the screenshots land in build/demo/shots.
# Arguments go to the demo (for example -url <address>).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/demo

# What the demo needs beyond the library (build.sh installs what that needs).
bash "$root/scripts/setup.sh" demo
bash "$root/scripts/build.sh"

# A private haxelib repository, so that the demo uses this checkout as the vantorel package
# whatever the user's own haxelib setup holds (or even without one).
rm -rf "$work" && mkdir -p "$work/haxelib"
export HAXELIB_PATH=$work/haxelib
(cd "$work" && haxelib dev vantorel "$root" >/dev/null)
(cd "$work" && haxe -lib vantorel -cp "$root/demo" -main Demo -neko demo.n)

exec bash "$root/demo/run.sh" "$work" "$@"
