#!/usr/bin/env bash
# The benchmarks of the gtk/ backend, in a private headless GTK session (Xvfb): how long each
# dialog takes from the call to its window being mapped, ours in-process against spawning zenity
# for the same dialog, side by side; and the wall time of one call from Neko through gtk/ of the
# primitives of the README's per-call table. Prints both tables.
#   bash bench/gtk.sh [rounds]     (rounds per dialog, default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-15}
bash scripts/setup.sh
build=$root/build/bench-gtk
cmake -S . -B "$build" -DVANTOREL_PLATFORM=gtk -DVANTOREL_BENCH=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_NDLL_DIR="$build/ndll" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
std=$(dirname "$(find /usr/lib /usr/local/lib -name std.ndll -path '*neko*' | head -1)")
work=$(mktemp -d)
session=$work/session
trap 'bash scripts/headless/session.sh gtk stop "$session" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
bash scripts/headless/session.sh gtk start "$session" >/dev/null
# shellcheck disable=SC1091
. "$session/env"
mkdir -p "$work/files"
touch "$work/files/notes.txt" "$work/files/photo.png"

echo "Running the GTK benchmarks (about a minute)..." >&2
(cd "$work/files" && "$build/bench/gtk_map_time" "$rounds" "$work/files") >"$work/map"
NEKOPATH="$build/ndll/Linux64:$build/bench/ndll:$std" \
  neko "$build/bench/Bench.n" calls 2000 5 >"$work/calls"

echo
echo "From the call to the dialog's window mapped, under Xvfb (median of $rounds; ms)"
echo
awk '
  BEGIN {
    printf "| %-9s | %16s | %15s | %14s | %13s |\n", "dialog", "ours, first call", "ours, later",
      "zenity", "ours / zenity"
    print "|-----------|------------------|-----------------|----------------|---------------|"
  }
  $1 == "map" {
    first = $3 < 0 ? "" : sprintf("%.1f", $3)
    printf "| %-9s | %16s | %15.1f | %14.1f | %13.3f |\n", $2, first, $4, $5, $4 / $5
  }' "$work/map"

echo
echo "One call from Neko through gtk/ (wall time, fastest of 5 runs of 2,000 calls)"
echo
awk '
  $1 == "time" { us[$2] = $4 / $3 * 1e6 }
  END {
    printf "| %-34s | %12s |\n", "primitive", "µs per call"
    print "|------------------------------------|--------------|"
    n = split("key_state:misc_get_key_state(65)|set_text:clipboard_set_text(\"short\")|screen_size:display_get_screen_size()", rows, "|")
    for (i = 1; i <= n; i++) {
      split(rows[i], r, ":")
      printf "| %-34s | %12.1f |\n", "`" r[2] "`", us[r[1] "_bridged"]
    }
  }' "$work/calls"
