#!/usr/bin/env bash
# Runs the benchmarks and prints their tables: the cost of one call from Neko of each primitive
# that returns at once (and of a short clipboard text) against a raw Neko primitive doing the
# same work, on the scripted platform and on the GTK product without a display; the same from
# the tests' stand-in hxcpp host against a raw hxcpp ndll; loading the library against loading a
# raw Neko library; open-file per chosen path and per filter, against the scripted platform and
# then through mac/ on GNUstep with the open panel's answers scripted (in a private headless
# session); and last the per-call figures of the Windows builds under Wine, the scripted ones
# and the Windows product (in a private Wine session). Each ratio is printed beside its goal.
# Instructions are counted by callgrind (the same on a busy machine); wall times are the fastest
# of a few runs.
#   bash tests/bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
bash scripts/setup.sh
. tests/bench/build.sh
build=$root/build/bench
bench_build "$build" -DVANTOREL_PLATFORM=scripted
gtk_build=$root/build/bench-gtk
bench_build "$gtk_build" -DVANTOREL_PLATFORM=gtk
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
  for platform in scripted windows; do
    bench_build "$root/build/bench-win$bits-$platform" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" -DVANTOREL_PLATFORM=$platform
  done
done

# The scripted platform looks its variables up on every call: a small fixed environment keeps
# that cost small and the same from one machine to the next. Its answers for the calls measured:
# a folder, a screen and the key code back.
answers='fileutils_get_temp_folder "/tmp/"
display_get_screen_size 1280 1024
misc_get_key_state echo'
# neko_env <build>: that environment for a Neko program of that build, without a display. A
# raw library is beside the library's with gtk/ (its loader loads the modules from its folder).
neko_env() {
  bench_env=(env -i PATH="$PATH" NEKOPATH="$1/ndll/Linux64:$1/bench/ndll:$std"
    VANTOREL_SCRIPTED_ANSWER_TEXT="$answers")
  program=$1/bench/Bench.n
}
neko_env "$build"

# time <args...>: the program's "time <case> <units> <seconds>" lines.
timed() { "${bench_env[@]}" neko "$program" "$@" | grep '^time '; }
# marks <callgrind output>: "<case> <units> <instructions>" for each of its callgrind marks.
marks() {
  awk '/^desc: Trigger: Client Request:/ { name = $5; units = $6 }
       /^totals:/ && name { print name, units, $2; name = "" }' "$1".*
}
# counted <name> <args...>: the marks of the program run with those arguments.
counted() {
  local out=$work/$1
  shift
  "${bench_env[@]}" valgrind --tool=callgrind --callgrind-out-file="$out" --dump-instr=no \
    neko "$program" "$@" >"$out.log" 2>&1 || { cat "$out.log"; exit 1; }
  marks "$out"
}
# standin <name> <build>: the marks of the stand-in hxcpp host's calls of that build.
standin() {
  local raw=$2/bench/ndll/rawhxcpp.ndll
  [ -f "$2/ndll/Linux64/rawhxcpp.ndll" ] && raw=$2/ndll/Linux64/rawhxcpp.ndll
  env -i PATH="$PATH" VANTOREL_SCRIPTED_ANSWER_TEXT="$answers" valgrind --tool=callgrind \
    --callgrind-out-file="$work/$1" --dump-instr=no "$2/bench/standin_calls" \
    "$2/ndll/Linux64/vantorel-debug.ndll" "$raw" 100000 >"$work/$1.log" 2>&1 ||
    { cat "$work/$1.log"; exit 1; }
  marks "$work/$1"
}

echo "Running the benchmarks (about five minutes)..." >&2
counted calls calls 100000 1 >"$work/calls.ir"
timed calls 2000000 5 >"$work/calls.time"
# From an hxcpp host: the stand-in host of the tests, under callgrind.
standin hxcpp "$build" >"$work/hxcpp.ir"
# The same through the GTK product, without a display.
neko_env "$gtk_build"
counted gtk_calls calls 100000 1 >"$work/gtk_calls.ir"
timed calls 2000000 5 >"$work/gtk_calls.time"
standin gtk_hxcpp "$gtk_build" >"$work/gtk_hxcpp.ir"
neko_env "$build"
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

# The rows of the call tables, "<case>:<label>:<goal>": the primitives that return at once, whose
# goal is 1.05 of the raw primitive, and a short clipboard text, which has none.
at_once_rows='init:vantorel_init():1.05|key_state:misc_get_key_state(65):1.05|temp_folder:fileutils_get_temp_folder():1.05|screen_size:display_get_screen_size():1.05'
rows="$at_once_rows|set_text:clipboard_set_text(\"short\"):"

# call_table <rows> <title> <unit> <format> [<title> <unit> <format>]: each primitive's cost per
# call, bridged against raw, in one or two groups of columns, and the goal of the ratios, from
# the lines "<group> <case> <per call>" it reads (group 1 or 2, case as in "key_state_bridged").
call_table() {
  awk -v row_list="$1" -v title1="$2" -v unit1="$3" -v format1="$4" -v title2="${5:-}" \
    -v unit2="${6:-}" -v format2="${7:-}" '
    function cells(title, unit, text) {
      return sprintf(" %9s | %9s | %6s |", title, unit, text)
    }
    { cost[$1, $2] = $3 }
    END {
      groups = title2 == "" ? 1 : 2
      title[1] = title1; unit[1] = unit1; format[1] = format1
      title[2] = title2; unit[2] = unit2; format[2] = format2
      head = sprintf("| %-41s |", "primitive"); units = sprintf("| %-41s |", "")
      rule = "|-------------------------------------------|"
      for (g = 1; g <= groups; g++) {
        head = head sprintf(" %9s | %9s | %6s |", title[g], "raw", "ratio")
        units = units sprintf(" %9s | %9s | %6s |", unit[g], unit[g], "")
        rule = rule "-----------|-----------|--------|"
      }
      print head " goal |"; print units "      |"; print rule "------|"
      n = split(row_list, rows, "|")
      for (i = 1; i <= n; i++) {
        split(rows[i], r, ":")
        line = sprintf("| %-41s |", r[2])
        for (g = 1; g <= groups; g++) {
          b = cost[g, r[1] "_bridged"]; w = cost[g, r[1] "_raw"]
          line = line sprintf(" " format[g] " | " format[g] " | %6.3f |", b, w, b / w)
        }
        print line sprintf(" %4s |", r[3])
      }
      for (k = 1; k <= 2; k++) {
        name = k == 1 ? "empty_raw" : "region_raw"
        if (!((1, name) in cost))
          continue
        label = k == 1 ? "(an empty raw primitive: the call itself)" : "(a raw primitive doing enter/exit only)"
        line = sprintf("| %-41s |", label)
        for (g = 1; g <= groups; g++)
          line = line sprintf(" %9s | " format[g] " | %6s |", "", cost[g, name], "")
        print line "      |"
      }
    }'
}

# Per call: "1 <case> <instructions>" from marks, "2 <case> <ns>" from time lines.
per_call_ir() { awk '{ printf "1 %s %.17g\n", $1, $3 / $2 }' "$@"; }
per_call_ns() { awk -v group="${2:-2}" '{ printf "%d %s %.17g\n", group, $2, $4 / $3 * 1e9 }' "$1"; }

echo
echo "One call from Neko, scripted platform (instructions under callgrind; wall time: fastest of 5"
echo "runs of 2,000,000)"
echo
{
  per_call_ir "$work/calls.ir"
  per_call_ns "$work/calls.time"
} | call_table "$rows" bridged Ir/call %9.0f bridged ns/call %9.1f

echo
echo "One call from Neko through the GTK product, without a display (the same)"
echo
{
  per_call_ir "$work/gtk_calls.ir"
  per_call_ns "$work/gtk_calls.time"
} | call_table "$rows" bridged Ir/call %9.0f bridged ns/call %9.1f

echo
echo "One call from an hxcpp host (the tests' stand-in host, against a raw hxcpp ndll;"
echo "instructions under callgrind): the scripted platform, then the GTK product without a display"
echo
{
  per_call_ir "$work/hxcpp.ir"
  awk '{ printf "2 %s %.17g\n", $1, $3 / $2 }' "$work/gtk_hxcpp.ir"
} | call_table "$rows" scripted Ir/call %9.0f GTK Ir/call %9.0f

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
# in a process that is its own hxcpp host, with hxcpp's blocking region; the scripted builds,
# then the Windows product's, whose clipboard is Wine's (so only the calls that return at once),
# and whose screen size asks the X server (so fewer calls).
hxcpp_answers='fileutils_get_temp_folder "C:\\users\\bench\\Temp\\"
display_get_screen_size 1280 1024
misc_get_key_state echo'
bash scripts/headless/session.sh wine start "$wine_session" >/dev/null
# windows <bits> <platform> <program> <arguments...>: the program's time lines under Wine, as
# "time<bits> <case> <calls> <seconds>".
windows() {
  local bits=$1 platform=$2 program=$3 bin=Windows
  shift 3
  [ "$bits" = 64 ] && bin=Windows64
  local dir=$root/build/bench-win$bits-$platform
  (
    cd "$dir/bench/windows"
    bash "$root/scripts/headless/session.sh" wine exec "$wine_session" -- env -i PATH="$PATH" \
      WINEPREFIX="$wine_session/prefix" WINEDEBUG=-all HOME="$HOME" \
      VANTOREL_SCRIPTED_ANSWER_TEXT="$hxcpp_answers" \
      wine "$program" "$dir/ndll/$bin/vantorel-debug.ndll" "$@"
  ) | tr -d '\r' | sed "s/^time /time$bits /"
}
for bits in 32 64; do
  windows $bits scripted windows_bench.exe rawneko.ndll 200000 5 >>"$work/windows.time"
  windows $bits scripted windows_hxcpp_bench.exe 20000 5 >>"$work/windows_hxcpp.time"
  windows $bits windows windows_bench.exe rawneko.ndll 10000 5 at-once >>"$work/product.time"
  windows $bits windows windows_hxcpp_bench.exe 10000 5 >>"$work/product_hxcpp.time"
done
windows_ns() { awk '{ printf "%d %s %.17g\n", $1 == "time32" ? 1 : 2, $2, $4 / $3 * 1e9 }' "$1"; }
echo
echo "One call from Neko on Windows, under Wine, the stand-in neko.dll as the VM, scripted"
echo "platform (wall time: fastest of 5 runs of 200,000)"
echo
windows_ns "$work/windows.time" | call_table "$rows" 32-bit ns/call %9.1f 64-bit ns/call %9.1f

echo
echo "One call from hxcpp on Windows, under Wine: the program is the host, its blocking region that"
echo "of hxcpp (an event set, then a lock taken and the event reset); the raw primitives enter no"
echo "region; scripted platform (wall time: fastest of 5 runs of 20,000)"
echo
windows_ns "$work/windows_hxcpp.time" |
  call_table "$at_once_rows" 32-bit ns/call %9.1f 64-bit ns/call %9.1f

echo
echo "The same two through the Windows product (windows/), against raw primitives on the same"
echo "platform; the raw hxcpp temp folder makes the Win32 calls itself, on the stack (fastest of 5"
echo "runs of 10,000): from Neko, then from hxcpp"
echo
windows_ns "$work/product.time" | call_table "$at_once_rows" 32-bit ns/call %9.1f 64-bit ns/call %9.1f
echo
windows_ns "$work/product_hxcpp.time" |
  call_table "$at_once_rows" 32-bit ns/call %9.1f 64-bit ns/call %9.1f
