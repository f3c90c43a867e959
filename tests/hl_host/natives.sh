#!/usr/bin/env bash
# The hdll exports exactly an hlp_ entry for each native the Haxe side declares, nothing else:
# hl stops a program at its start when a declared native has no entry.
# Usage: natives.sh <vantorel.hdll> <HashLink.hx>
set -euo pipefail
hdll=$1 declarations=$2
declared=$(sed -n 's/.*@:hlNative("vantorel", "\([a-z_]*\)").*/hlp_\1/p' "$declarations" | sort)
if [ "$(head -c 2 "$hdll")" = MZ ]; then
    # A PE library: the names of its export table.
    exported=$(objdump -p "$hdll" |
        awk '/^\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^$/{t=0} t{print $NF}' | sort)
elif [ "$(od -An -tx1 -N4 "$hdll" | tr -d ' \n')" = cffaedfe ]; then
    # A Mac library: its external symbols, without the leading underscore of Mach-O names.
    exported=$("$(command -v llvm-nm || echo nm)" -g -U "$hdll" | awk '{print $NF}' |
        sed 's/^_//' | sort)
else
    exported=$(nm -D --defined-only "$hdll" | awk '{print $3}' | sort)
fi
if [ -z "$declared" ] || [ "$declared" != "$exported" ]; then
    echo "declared natives and exports differ (< declared, > exported):"
    diff <(echo "$declared") <(echo "$exported") || true
    exit 1
fi
echo "exports: the $(echo "$exported" | wc -l) declared natives, nothing else"
