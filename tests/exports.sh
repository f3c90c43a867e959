#!/usr/bin/env bash
# Checks that the built library exports exactly the names of the export list, nothing more.
set -euo pipefail
library=$1 list=$2
expected=$(awk '/global:/{g=1;next} /local:/{g=0} g{gsub(/[ ;]/,""); if($0!="") print}' "$list" | sort)
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
if [ "$expected" != "$actual" ]; then
  echo "exports differ (< expected, > actual):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
count=$(echo "$actual" | wc -l)
[ "$count" -eq 18 ] || { echo "expected 18 exports, found $count"; exit 1; }
echo "exports: the $count expected names, nothing else"
