#!/bin/bash
# Runs one Haxe test program, compiled to Neko, on the Neko VM against the scripted library.
# The program runs in a fresh temporary folder that holds its scripted answers and the
# platform's log; the library is found only through NEKOPATH, which replaces Neko's default
# path, so the folder of Neko's own std.ndll is appended.
#   run.sh <program.n> <folder of the ndll> <folder of std.ndll> [program arguments...]
set -eu
program=$1
ndll_dir=$2
neko_std_dir=$3
shift 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export VANTOREL_SCRIPTED_ANSWERS="$work/answers"
export VANTOREL_SCRIPTED_LOG="$work/log"
export NEKOPATH="$ndll_dir:$neko_std_dir"
neko "$program" "$@"
