#!/usr/bin/env bash
# The typed API (haxe/vantorel/) loads exactly the primitives of the table, each under its arity:
# every name and arity it loads (a string literal and an int, as in new Primitive("name", 1)) is
# a row of the table or the Neko set-up primitive, and every row is loaded by it.
# Arguments: the table as Haxe (Primitives.hx, made from src/primitives.cmake), the API's folder.
set -euo pipefail
table=$1 api=$2
expected=$( (sed -n 's/.*{name: "\([a-z_]*\)", arity: \([0-9]*\),.*/\1 \2/p' "$table"
    echo "neko_init 5") | sort -u)
loaded=$(grep -hoE '"[a-z_]+", [0-9]+\)' "$api"/*.hx | sed 's/"\([a-z_]*\)", \([0-9]*\))/\1 \2/' |
    sort -u)
[ "$(echo "$expected" | wc -l)" -gt 1 ] || { echo "no rows read from $table"; exit 1; }
if [ "$expected" != "$loaded" ]; then
    echo "the API and the table differ (< table, > API):"
    diff <(echo "$expected") <(echo "$loaded") || true
    exit 1
fi
echo "the API loads the $(echo "$loaded" | wc -l) primitives of the table, each under its arity"
