#!/usr/bin/env bash
# Runs the benchmarks and prints their table: the cost of one call from Neko of bridged
# primitives against raw Neko primitives doing the same work, of loading the library against
# loading a raw Neko library, and of open-file per chosen path and per filter. Instructions are
# counted by callgrind (the same on a busy machine); wall times are the fastest of a few runs.
#   bash bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
build=$root/build/bench
cmake -S . -B "$build" -DVANTOREL_PLATFORM=scripted -DVANTOREL_BENCH=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_NDLL_DIR="$build/ndll" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
std=$(dirname "$(find /usr/lib /usr/local/lib -name std.ndll -path '*neko*' | head -1)")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The scripted platform looks its variables up on every call: a small fixed environment keeps
# that cost small and the same from one machine to the next.
bench_env=(env -i PATH="$PATH" NEKOPATH="$build/ndll/Linux64:$build/bench/ndll:$std")
program=$build/bench/Bench.n

# time <args...>: the program's "time <case> <units> <seconds>" lines.
timed() { "${bench_env[@]}" neko "$program" "$@" | grep '^time '; }
# counted <name> <args...>: "<case> <units> <instructions>" for each of its callgrind marks.
counted() {
  local out=$work/$1
  shift
  "${bench_env[@]}" valgrind --tool=callgrind --callgrind-out-file="$out" --dump-instr=no \
    neko "$program" "$@" >"$out.log" 2>&1 || { cat "$out.log"; exit 1; }
  awk '/^desc: Trigger: Client Request:/ { name = $5; units = $6 }
       /^totals:/ && name { print name, units, $2; name = "" }' "$out".*
}

echo "Running the benchmarks (a few minutes)..." >&2
counted calls calls 100000 1 >"$work/calls.ir"
timed calls 2000000 5 >"$work/calls.time"
for which in bridged raw; do
  counted "load_$which" load "$which" >>"$work/load.ir"
  for run in 1 2 3 4 5 6 7 8 9 10 11; do timed load "$which"; done >>"$work/load.time"
done
paths="1 10 100 1000 10000 100000"
filters="1 10 100 1000 10000"
counted paths paths 20000 $paths >"$work/paths.ir"
timed paths 1000000 $paths >"$work/paths.time"
counted filters filters 20000 $filters >"$work/filters.ir"
timed filters 1000000 $filters >"$work/filters.time"

echo
echo "One call from Neko (instructions under callgrind; wall time: fastest of 5 runs of 2,000,000)"
echo
awk '
  FNR == NR { ir[$1] = $3 / $2; next }
  { ns[$2] = $4 / $3 * 1e9 }
  END {
    printf "| %-40s | %9s | %9s | %6s | %9s | %9s | %6s |\n", "primitive", "bridged", "raw",
      "ratio", "bridged", "raw", "ratio"
    printf "| %-40s | %9s | %9s | %6s | %9s | %9s | %6s |\n", "", "Ir/call", "Ir/call", "",
      "ns/call", "ns/call", ""
    print "|------------------------------------------|-----------|-----------|--------|-----------|-----------|--------|"
    n = split("key_state:misc_get_key_state(65)|set_text:clipboard_set_text(\"short\")|screen_size:display_get_screen_size()", rows, "|")
    for (i = 1; i <= n; i++) {
      split(rows[i], r, ":")
      b = r[1] "_bridged"; w = r[1] "_raw"
      printf "| %-40s | %9.0f | %9.0f | %6.3f | %9.1f | %9.1f | %6.3f |\n", r[2], ir[b], ir[w],
        ir[b] / ir[w], ns[b], ns[w], ns[b] / ns[w]
    }
    printf "| %-40s | %9s | %9.0f | %6s | %9s | %9.1f | %6s |\n",
      "(an empty raw primitive: the call itself)", "", ir["empty_raw"], "", "", ns["empty_raw"], ""
  }' "$work/calls.ir" "$work/calls.time"

echo
echo "Loading the library and binding one primitive, against a raw Neko library (median of 11 runs)"
echo
sort -k4 -g "$work/load.time" | awk '
  FNR == NR { ir[$1] = $3; next }
  { t[$2] = t[$2] " " $4 }
  END {
    printf "| %-46s | %12s | %9s |\n", "library", "instructions", "us"
    print "|------------------------------------------------|--------------|-----------|"
    split("load_bridged:vantorel-debug (loads, enters, binds the host)|load_raw:raw Neko library", rows, "|")
    for (i = 1; i <= 2; i++) {
      split(rows[i], r, ":")
      m = split(substr(t[r[1]], 2), v, " ")
      us[i] = v[int((m + 1) / 2)] * 1e6
      printf "| %-46s | %12d | %9.1f |\n", r[2], ir[r[1]], us[i]
    }
    printf "| %-46s | %12.3f | %9.3f |\n", "ratio", ir["load_bridged"] / ir["load_raw"],
      us[1] / us[2]
  }' "$work/load.ir" -

# per_unit <what> <ir file> <time file>: cost per unit over the cost of a call with none.
per_unit() {
  awk -v what="$1" '
    FNR == NR { split($1, k, "_"); n = k[2]; order[++count] = n; ir[n] = $3 / $2; next }
    { split($2, k, "_"); ns[k[2]] = $4 / $3 * 1e9 }
    END {
      printf "| %-12s | %9s | %9s | %12s | %12s |\n", what, "Ir/call", "ns/call", "Ir/" what,
        "ns/" what
      print "|--------------|-----------|-----------|--------------|--------------|"
      for (i = 1; i <= count; i++) {
        n = order[i]
        if (n == 0)
          printf "| %-12s | %9.0f | %9.1f | %12s | %12s |\n", "none", ir[0], ns[0], "", ""
        else
          printf "| %-12d | %9.0f | %9.1f | %12.1f | %12.2f |\n", n, ir[n], ns[n],
            (ir[n] - ir[0]) / n, (ns[n] - ns[0]) / n
      }
    }' "$2" "$3"
}

echo
echo "dialogs_open_file with N chosen paths, scripted platform (cost per path over a call with none)"
echo
per_unit path "$work/paths.ir" "$work/paths.time"
echo
echo "dialogs_open_file with F filters, nothing chosen, scripted platform (cost per filter)"
echo
per_unit filter "$work/filters.ir" "$work/filters.time"
