#!/usr/bin/env bash
# Compiles the API test program to Neko with -lib vantorel and runs it against the library of
# the build under test (the scripted platform).
# Usage: api.sh <checkout> <ndll folder holding <bin>/vantorel-debug.ndll> <work folder>
set -euo pipefail
src=$1 ndll=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
source "$here/package_env.sh"
cd "$work"

if ! haxe -lib vantorel -cp "$here" -main ApiTest -neko api.n >compile.log 2>&1 ||
    [ -s compile.log ]; then
    echo "haxe did not compile the API test cleanly:"
    cat compile.log
    exit 1
fi

export VANTOREL_SCRIPTED_ANSWERS=$work/answers.txt VANTOREL_SCRIPTED_LOG=$work/calls.log \
    VANTOREL_PACKAGE_NDLL=$package/ndll/
exec timeout -s KILL 60 neko api.n
