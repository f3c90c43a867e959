#!/usr/bin/env bash
# A panel's set-up grows with the number of its filters no faster than the number: the
# instructions of an open-file call with F, 2F and 4F filters (modal_test filters-cost, the
# panel cancelled at once), counted by callgrind. Each doubling adds about twice what the one
# before added when the cost is linear, four times when it grows with the square.
# Usage: filters_cost.sh <modal_test>
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
counts=(500 1000 2000)
costs=()
for count in "${counts[@]}"; do
    valgrind --tool=callgrind --callgrind-out-file="$work/out" --toggle-collect=measured_open_file \
        "$program" filters-cost "$count" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
    costs+=("$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log")")
    echo "$count filters: ${costs[-1]} instructions"
done
awk -v a="${costs[0]}" -v b="${costs[1]}" -v c="${costs[2]}" 'BEGIN {
    growth = (c - b) / (b - a)
    printf "the second doubling adds %.2f times what the first added (2 linear, 4 square)\n", growth
    exit !(growth < 2.5)
}'
