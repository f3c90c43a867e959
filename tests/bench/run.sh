#!/usr/bin/env bash
# Runs the benchmarks and prints their table: the cost of one call from Neko of bridged
# primitives against raw Neko primitives doing the same work, and the same from the tests'
# stand-in hxcpp host, of loading the library against loading a raw Neko library, and of open-file per chosen path and per filter, against the
# scripted platform and then through mac/ on GNUstep with the open panel's answers scripted (in a
# private headless session), and last the per-call figures of the Windows builds under Wine (in a
# private Wine session). Instructions are counted by callgrind (the same on a busy machine);
# wall times are the fastest of a few runs.
#   bash tests/bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
bash scripts/setup.sh
. tests/bench/build.sh
build=$root/build/bench
bench_build "$build" -DVANTOREL_PLATFORM=scripted
mac_build=$root/build/bench-mac
bench_build "$mac_build" -DVANTOREL_PLATFORM=mac
std=$(dirname "$(find /usr/lib /usr/local/lib -name std.ndll -path '*neko*' | head -1)")
work=$(mktemp -d)
session=$work/session
wine_session=$root/build/bench-wine
trap 'bash scripts/headless/session.sh gnustep stop "$session" >/dev/null 2>&1 || true
      bash scripts/headless/session.sh wine stop "$wine_session" >/dev/null 2>&1 || true
      rm -rf "$work"' EXIT
for bits in 32 64; do
  arch=i686
  [ "$bits" = 64 ] && arch=x86_64
  bench_build "$root/build/bench-win$bits" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
    -DVANTOREL_PLATFORM=scripted
done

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

echo "Running the benchmarks (about three minutes)..." >&2
counted calls calls 100000 1 >"$work/calls.ir"
# From an hxcpp host: the stand-in host of the tests, under callgrind.
env -i PATH="$PATH" valgrind --tool=callgrind --callgrind-out-file="$work/hxcpp" --dump-instr=no \
  "$build/bench/standin_calls" "$build/ndll/Linux64/vantorel-debug.ndll" 100000 \
  >"$work/hxcpp.log" 2>&1 || { cat "$work/hxcpp.log"; exit 1; }
awk '/^desc: Trigger: Client Request:/ { name = $5; units = $6 }
     /^totals:/ && name { print name, units, $2; name = "" }' "$work/hxcpp".* >"$work/hxcpp.ir"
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

# Through mac/: the product library and the scripted open panel in a headless session. GNUstep's
# panel is slow to count under callgrind, so instructions stop at 100 paths; times go on.
bash scripts/headless/session.sh gnustep start "$session" >/dev/null
# shellcheck disable=SC1091
. "$session/env"
bench_env=(env -i PATH="$PATH" NEKOPATH="$mac_build/ndll/Linux64:$mac_build/bench/ndll:$std"
  DISPLAY="$DISPLAY" GNUSTEP_CONFIG_FILE="$GNUSTEP_CONFIG_FILE" TMP="$TMP")
program=$mac_build/bench/Bench.n
counted mac_paths panel-paths 20 1 10 100 >"$work/mac_paths.ir"
{
  timed panel-paths 100 1 10 100 1000
  timed panel-paths 100000 10000 100000
} >"$work/mac_paths.time"
counted mac_filters panel-filters 100 $filters >"$work/mac_filters_all.ir"
timed panel-filters 1000 $filters >"$work/mac_filters_all.time"
# The library's calls, and the floor's beside them: the same panel limited to the same types by a
# caller of its own (panel_answers.m).
for which in filters floor; do
  grep "^${which}_" "$work/mac_filters_all.ir" >"$work/mac_$which.ir"
  grep "^time ${which}_" "$work/mac_filters_all.time" >"$work/mac_$which.time"
done

# call_table <title> <unit> <format> <title> <unit> <format>: each primitive's cost per call,
# bridged against raw, in two groups of columns, from the lines "<group> <case> <per call>" it
# reads (group 1 or 2, case as in "key_state_bridged"); the rows are "<case>:<label>|..." when a
# seventh argument gives them.
call_table() {
  local rows='key_state:misc_get_key_state(65)|set_text:clipboard_set_text("short")|screen_size:display_get_screen_size()'
  awk -v title1="$1" -v unit1="$2" -v format1="$3" -v title2="$4" -v unit2="$5" -v format2="$6" \
    -v row_list="${7:-$rows}" '
    { cost[$1, $2] = $3 }
    END {
      printf "| %-41s | %9s | %9s | %6s | %9s | %9s | %6s |\n", "primitive", title1, "raw",
        "ratio", title2, "raw", "ratio"
      printf "| %-41s | %9s | %9s | %6s | %9s | %9s | %6s |\n", "", unit1, unit1, "", unit2,
        unit2, ""
      print "|-------------------------------------------|-----------|-----------|--------|-----------|-----------|--------|"
      row = "| %-41s | " format1 " | " format1 " | %6.3f | " format2 " | " format2 " | %6.3f |\n"
      n = split(row_list, rows, "|")
      for (i = 1; i <= n; i++) {
        split(rows[i], r, ":")
        b = r[1] "_bridged"; w = r[1] "_raw"
        printf row, r[2], cost[1, b], cost[1, w], cost[1, b] / cost[1, w], cost[2, b], cost[2, w],
          cost[2, b] / cost[2, w]
      }
      printf "| %-41s | %9s | " format1 " | %6s | %9s | " format2 " | %6s |\n",
        "(an empty raw primitive: the call itself)", "", cost[1, "empty_raw"], "", "",
        cost[2, "empty_raw"], ""
      if ((1, "region_raw") in cost)
        printf "| %-41s | %9s | " format1 " | %6s | %9s | " format2 " | %6s |\n",
          "(a raw primitive doing enter/exit only)", "", cost[1, "region_raw"], "",
          "", cost[2, "region_raw"], ""
    }'
}

echo
echo "One call from Neko (instructions under callgrind; wall time: fastest of 5 runs of 2,000,000)"
echo
{
  awk '{ printf "1 %s %.17g\n", $1, $3 / $2 }' "$work/calls.ir"
  awk '{ printf "2 %s %.17g\n", $2, $4 / $3 * 1e9 }' "$work/calls.time"
} | call_table bridged Ir/call %9.0f bridged ns/call %9.1f

echo
echo "One call from an hxcpp host (the tests' stand-in host; instructions under callgrind)"
echo
awk '{ cost[$1] = $3 / $2 }
  END {
    printf "| %-41s | %9s | %9s | %6s |\n", "primitive", "bridged", "raw", "ratio"
    printf "| %-41s | %9s | %9s | %6s |\n", "", "Ir/call", "Ir/call", ""
    print "|-------------------------------------------|-----------|-----------|--------|"
    n = split("key_state:misc_get_key_state(65)|set_text:clipboard_set_text(\"short\")", rows, "|")
    for (i = 1; i <= n; i++) {
      split(rows[i], r, ":")
      b = cost[r[1] "_bridged"]; w = cost[r[1] "_raw"]
      printf "| %-41s | %9.0f | %9.0f | %6.3f |\n", r[2], b, w, b / w
    }
    printf "| %-41s | %9s | %9.0f | %6s |\n", "(an empty raw primitive: the call itself)", "",
      cost["empty_raw"], ""
  }' "$work/hxcpp.ir"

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

# per_unit <what> <ir file> <time file>: the cost per unit over a call with none, and from the
# row above (flat when the cost is linear in the count).
per_unit() {
  awk -v what="$1" '
    FNR == NR { split($1, k, "_"); ir[k[2]] = $3 / $2; next }
    { split($2, k, "_"); n = k[2]; order[++count] = n; ns[n] = $4 / $3 * 1e9 }
    function cell(x, known) { return known ? sprintf("%11.0f", x) : sprintf("%11s", "-") }
    END {
      printf "| %-8s | %11s | %11s | %11s | %11s | %11s | %11s |\n", what "s", "Ir/call",
        "ns/call", "Ir/" what, "Ir/" what, "ns/" what, "ns/" what
      printf "| %-8s | %11s | %11s | %11s | %11s | %11s | %11s |\n", "", "", "", "over none",
        "from above", "over none", "from above"
      print "|----------|-------------|-------------|-------------|-------------|-------------|-------------|"
      prev = 0
      for (i = 1; i <= count; i++) {
        n = order[i]
        if (n == 0) {
          if (none_shown++)
            continue
          printf "| %-8s | %11.0f | %11.0f | %11s | %11s | %11s | %11s |\n", "none", ir[0],
            ns[0], "", "", "", ""
          continue
        }
        known = n in ir
        printf "| %-8d | %s | %11.0f | %s | %s | %11.1f | %11.1f |\n", n, cell(ir[n], known),
          ns[n], cell((ir[n] - ir[0]) / n, known), cell((ir[n] - ir[prev]) / (n - prev), known),
          (ns[n] - ns[0]) / n, (ns[n] - ns[prev]) / (n - prev)
        prev = n
      }
    }' "$2" "$3"
}

echo
echo "dialogs_open_file with N chosen paths, scripted platform"
echo
per_unit path "$work/paths.ir" "$work/paths.time"
echo
echo "dialogs_open_file with F filters, nothing chosen, scripted platform"
echo
per_unit filter "$work/filters.ir" "$work/filters.time"
echo
echo "dialogs_open_file with N chosen paths, through mac/ on GNUstep, open panel scripted"
echo "(instructions counted up to 100 paths)"
echo
per_unit path "$work/mac_paths.ir" "$work/mac_paths.time"
echo
echo "dialogs_open_file with F filters, nothing chosen, through mac/ on GNUstep, open panel scripted"
echo
per_unit filter "$work/mac_filters.ir" "$work/mac_filters.time"
echo
echo "The floor: the same panel limited to the same types by a caller of its own, beside mac/"
echo
per_unit filter "$work/mac_floor.ir" "$work/mac_floor.time"
echo
awk 'FILENAME ~ /\.ir$/ { split($1, k, "_"); ir[k[1], k[2]] = $3 / $2; next }
     { split($2, k, "_"); ns[k[1], k[2]] = $4 / $3 * 1e9; if (k[1] == "filters") order[++n] = k[2] }
     END {
       printf "| %-8s | %12s | %12s | %6s | %10s | %10s | %6s |\n", "filters", "mac/ Ir", "floor Ir",
         "ratio", "mac/ ns", "floor ns", "ratio"
       print "|----------|--------------|--------------|--------|------------|------------|--------|"
       for (i = 1; i <= n; i++) {
         f = order[i]
         printf "| %-8s | %12.0f | %12.0f | %6.2f | %10.0f | %10.0f | %6.2f |\n", f, ir["filters", f],
           ir["floor", f], ir["filters", f] / ir["floor", f], ns["filters", f], ns["floor", f],
           ns["filters", f] / ns["floor", f]
       }
     }' "$work/mac_filters.ir" "$work/mac_floor.ir" "$work/mac_filters.time" "$work/mac_floor.time"

# Windows: the 32-bit and the 64-bit build under Wine, with the stand-in neko.dll as the VM, then
# in a process that is its own hxcpp host, with hxcpp's blocking region.
hxcpp_answers='fileutils_get_temp_folder "C:\\users\\bench\\Temp\\"
display_get_screen_size 1280 1024
misc_get_key_state echo'
bash scripts/headless/session.sh wine start "$wine_session" >/dev/null
for bits in 32 64; do
  bin=Windows
  [ "$bits" = 64 ] && bin=Windows64
  dir=$root/build/bench-win$bits
  (
    cd "$dir/bench/windows"
    bash "$root/scripts/headless/session.sh" wine exec "$wine_session" -- env -i PATH="$PATH" \
      WINEPREFIX="$wine_session/prefix" WINEDEBUG=-all HOME="$HOME" \
      wine windows_bench.exe "$dir/ndll/$bin/vantorel-debug.ndll" rawneko.ndll 200000 5
  ) | tr -d '\r' | sed "s/^time /time$bits /" >>"$work/windows.time"
  (
    cd "$dir/bench/windows"
    bash "$root/scripts/headless/session.sh" wine exec "$wine_session" -- env -i PATH="$PATH" \
      WINEPREFIX="$wine_session/prefix" WINEDEBUG=-all HOME="$HOME" \
      VANTOREL_SCRIPTED_ANSWER_TEXT="$hxcpp_answers" \
      wine windows_hxcpp_bench.exe "$dir/ndll/$bin/vantorel-debug.ndll" 20000 5
  ) | tr -d '\r' | sed "s/^time /time$bits /" >>"$work/windows_hxcpp.time"
done
echo
echo "One call from Neko on Windows, under Wine, the stand-in neko.dll as the VM (wall time:"
echo "fastest of 5 runs of 200,000)"
echo
awk '{ printf "%d %s %.17g\n", $1 == "time32" ? 1 : 2, $2, $4 / $3 * 1e9 }' "$work/windows.time" |
  call_table 32-bit ns/call %9.1f 64-bit ns/call %9.1f

echo
echo "One call from hxcpp on Windows, under Wine: the program is the host, its blocking region that"
echo "of hxcpp (an event set, then a lock taken and the event reset); the raw primitives enter no"
echo "region (wall time: fastest of 5 runs of 20,000)"
echo
awk '{ printf "%d %s %.17g\n", $1 == "time32" ? 1 : 2, $2, $4 / $3 * 1e9 }' "$work/windows_hxcpp.time" |
  call_table 32-bit ns/call %9.1f 64-bit ns/call %9.1f \
    'key_state:misc_get_key_state(65)|screen_size:display_get_screen_size()|temp_folder:fileutils_get_temp_folder()'
