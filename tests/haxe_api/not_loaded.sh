#!/usr/bin/env bash
# A program compiled with -lib vantorel whose library cannot be loaded, on Neko: its first call
# raises one line, a String, that names the library, the folders Neko looked in and what to
# install or ship; uncaught, the host prints that line and nothing of an exception object's
# fields; the next call raises it again; Services.probe() reports it. Without the library, and
# with a file of its name that is no library.
# Usage: not_loaded.sh <checkout> <work folder>
set -euo pipefail
src=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work/empty/Linux64" "$work/run"
ndll=$work/empty
source "$here/package_env.sh"
source "$src/tests/common/expect.sh"
neko_std=$(dirname "$(find /usr/lib /usr/local/lib -name std.ndll -path '*neko*' | head -1)")
cd "$work"
if ! haxe -lib vantorel -cp "$here" -main NotLoaded -neko not_loaded.n >compile.log 2>&1 ||
    [ -s compile.log ]; then
    echo "haxe did not compile the program cleanly:"
    cat compile.log
    exit 1
fi
# run <mode>: the program from the folder run/, with Neko's own libraries on NEKOPATH; prints
# its output, stderr too, and then its status, Neko's line numbers of its own sources as N.
run() {
    (cd run && NEKOPATH=$neko_std timeout -s KILL 30 neko ../not_loaded.n "$1" 2>&1) &&
        status=0 || status=$?
    echo "status $status"
}

text="vantorel: vantorel-debug.ndll not found in ./, $package/ndll/Linux64/, $neko_std/: install the vantorel haxelib, or ship the files of its ndll/Linux64/ in the working folder or a folder of NEKOPATH"
expect "no library, caught" "$(run caught)" "a String: $text
a String: $text
status 0"
expect "no library, uncaught" "$(run uncaught | grep -v '^Called from')" "Uncaught exception - $text
status 1"
expect "no library, services" "$(run services)" "display false, not installed [$text]
status 0"

echo "not a library" >run/vantorel-debug.ndll
expect "a file that is no library, caught" "$(run caught | sed -n 1p | sed 's/load\.c([0-9]*)/load.c(N)/')" \
    "a String: vantorel: ./vantorel-debug.ndll cannot be used (load.c(N) : Failed to load library : ./vantorel-debug.ndll (./vantorel-debug.ndll: file too short)): install the vantorel haxelib, or ship the files of its ndll/Linux64/ in the working folder or a folder of NEKOPATH"
summary
