#!/usr/bin/env bash
# Compiles the API test program to Neko with -lib vantorel and runs it against the library of
# the build under test (the scripted platform).
# Usage: api.sh <checkout> <ndll folder holding <bin>/vantorel-debug.ndll> <work folder>
set -euo pipefail
src=$1 ndll=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/package_env.sh"
cd "$work"

compile_cleanly "the API test" -lib vantorel -cp "$here" -main ApiTest -neko api.n

export VANTOREL_SCRIPTED_ANSWERS=$work/answers.txt VANTOREL_SCRIPTED_LOG=$work/calls.log \
    VANTOREL_PACKAGE_NDLL=$package/ndll/
exec timeout -s KILL 60 neko api.n
