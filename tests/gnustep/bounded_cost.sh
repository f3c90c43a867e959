#!/usr/bin/env bash
# What a dialog lays out of a huge input stops growing with it: the instructions of one dialog
# (modal_test texts-cost or start-cost: a message box with a title and a message of N bytes, or
# a save panel started in a path of N bytes, each up and then closed), counted by callgrind at
# N and 2N, both past what is kept. The second adds less than a tenth of the first: a cost that
# grew with the input, even linearly, would add about as much again.
# Usage: bounded_cost.sh <modal_test> <texts-cost | start-cost> <N>
set -euo pipefail
program=$1 mode=$2 size=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
costs=()
for bytes in "$size" $((size * 2)); do
    valgrind --tool=callgrind --callgrind-out-file="$work/out" --toggle-collect=measured_dialog \
        "$program" "$mode" "$bytes" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
    costs+=("$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log")")
    echo "$mode $bytes bytes: ${costs[-1]} instructions"
done
awk -v a="${costs[0]}" -v b="${costs[1]}" 'BEGIN {
    printf "twice the input costs %.3f times as much (1 bounded, 2 linear)\n", b / a
    exit !(b < a * 1.1)
}'
