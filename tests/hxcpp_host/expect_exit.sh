#!/usr/bin/env bash
# Runs a command and checks its exit code and that its output holds a text.
# usage: expect_exit.sh <code> <text> <command...>
set -u
code=$1 text=$2
shift 2
output=$("$@" 2>&1)
actual=$?
echo "$output"
[ "$actual" -eq "$code" ] || { echo "exit code $actual, expected $code"; exit 1; }
case "$output" in
  *"$text"*) ;;
  *) echo "output lacks: $text"; exit 1 ;;
esac
