#!/usr/bin/env bash
# The benchmarks of the gtk/ backend, in a private headless GTK session (Xvfb): how long each
# dialog takes from the call to its window being mapped, ours in-process against spawning zenity
# for the same dialog, side by side; each other call against the same GTK work done directly on
# the calling thread (its floor); the wall time of one call from Neko through gtk/ of the key
# state, a short clipboard text and the screen size; what loading the library costs a Neko
# program against a raw Neko library, and its first settings call against a program that loads
# GLib and reads a key file; how a dialog's time grows with its message and its filters, against
# the same dialog with a short message or one filter; and the settings store at 10, 1,000 and
# 100,000 keys and with 100 values of 256 KB against a durable rewrite of the same file, its
# lookups against GKeyFile's. Prints every table, or with "settings" only the settings' ones.
#   bash tests/bench/gtk.sh [rounds] [settings]     (rounds per dialog and per store, default 15)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
rounds=${1:-15}
only=${2:-}
bash scripts/setup.sh
. tests/bench/build.sh
bench_gtk_session
mkdir -p "$work/files"
touch "$work/files/notes.txt" "$work/files/photo.png"

echo "Running the GTK benchmarks (about two minutes)..." >&2
if [ "$only" != settings ]; then
  (cd "$work/files" && "$build/bench/gtk_map_time" "$rounds" "$work/files") >"$work/map"
  NEKOPATH="$build/ndll/Linux64:$build/bench/ndll:$std" \
    neko "$build/bench/Bench.n" calls 2000 5 >"$work/calls"
  for mode in ours direct; do
    "$build/bench/gtk_calls" "$mode" 2000 5 20000000 | sed "s/^time /$mode /"
  done >"$work/direct"
  "$build/bench/gtk_calls" threads 0.5 5 >"$work/threads"
  valgrind --tool=callgrind --callgrind-out-file="$work/count" --dump-instr=no \
    "$build/bench/gtk_calls" count 2000 >"$work/count.log" 2>&1 || { cat "$work/count.log"; exit 1; }
  awk '/^desc: Trigger: Client Request:/ { name = $5 }
       /^totals:/ && name { print name, $2 / 2000; name = "" }' "$work/count".* >"$work/count.ir"
fi
# The first settings call reads the store of GtkLoad.n, ten values as the library writes them;
# its floor reads the same file with GLib.
load_home=$work/load-home
mkdir -p "$load_home/vantorel"
{
  printf '[1\\Software\\Bench\\Group 0]\n'
  for i in 0 1 2 3 4 5 6 7 8 9; do printf 'setting-%06d=value %d\n' "$i" "$i"; done
} >"$load_home/vantorel/GtkLoad.ini"
for run in 1 2 3 4 5 6 7 8 9 10 11; do
  for which in bridged raw; do
    XDG_CONFIG_HOME=$load_home NEKOPATH="$build/ndll/Linux64:$build/bench/ndll:$std" \
      neko "$build/bench/GtkLoad.n" "$which"
  done
  "$build/bench/gtk_first_floor" "$load_home/vantorel/GtkLoad.ini" '1\Software\Bench\Group 0' \
    setting-000000
done >"$work/load"
# The settings store in a folder of its own on the disk of the build folder (a durable store's
# floor is the disk's).
settings_home=$build/settings-home
rm -rf "$settings_home"
XDG_CONFIG_HOME=$settings_home "$build/bench/gtk_settings" "$rounds" >"$work/settings"
rm -rf "$settings_home"

if [ "$only" != settings ]; then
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
echo "A dialog's time as its message or its filters grow: from the call to the window mapped"
echo "(median of $rounds; ms), beside the same dialog with a 100-byte message or one filter"
echo
awk '
  BEGIN {
    printf "| %-38s | %9s | %9s | %8s |\n", "dialog", "ms", "floor ms", "/ floor"
    print "|----------------------------------------|-----------|-----------|----------|"
  }
  $1 == "size" {
    what = $2 == "filters" ? sprintf("open, %d filters", $3) : \
      sprintf("message, %d bytes of %s", $3, $2 == "word" ? "one word" : "short lines")
    printf "| %-38s | %9.1f | %9.1f | %8.2f |\n", what, $4, $5, $4 / $5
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

echo
echo "Each call through gtk/ against the same GTK work done directly on the calling thread"
echo "(fastest of 5 runs of 2,000 calls; the 20 MB clipboard text: of 5 calls)"
echo
awk '
  { cost[$1, $2] = $4 / $3 }
  END {
    printf "| %-40s | %9s | %9s | %6s |\n", "call", "ours", "direct", "ratio"
    print "|------------------------------------------|-----------|-----------|--------|"
    n = split("screen_size:screen size (us)|key_state:key state of A (us)|set_text:clipboard set, a short text (us)|get_own_text:clipboard get, its own text (us)|large_set_get:clipboard set + get, 20 MB (ms)|temp_folder:temp folder (us)", rows, "|")
    for (i = 1; i <= n; i++) {
      split(rows[i], r, ":")
      scale = r[1] == "large_set_get" ? 1e3 : 1e6
      printf "| %-40s | %9.2f | %9.2f | %6.2f |\n", r[2], cost["ours", r[1]] * scale,
        cost["direct", r[1]] * scale, cost["ours", r[1]] / cost["direct", r[1]]
    }
  }' "$work/direct"

echo
echo "From many threads at once: calls per second per thread (best of 5 runs of 0.5 s); the floor"
echo "of key state is raw Xlib on a connection of each thread's own (XKeysymToKeycode,"
echo "XQueryKeymap), of the screen one read of a value every thread shares; cost is floor / ours"
echo
awk '
  { rate[$2, $3] = $5 }
  END {
    printf "| %-30s | %11s | %11s | %6s | %6s |\n", "call", "ours", "floor", "cost", "goal"
    print "|--------------------------------|-------------|-------------|--------|--------|"
    n = split("key_1:key state, 1 thread:|key_4:key state, 4 threads:|key_8:key state, 8 threads:1.5|screen_1:screen size, 1 thread:|screen_8:screen size, 8 threads:", rows, "|")
    for (i = 1; i <= n; i++) {
      split(rows[i], r, ":")
      printf "| %-30s | %11.0f | %11.0f | %6.2f | %6s |\n", r[2], rate[r[1], "ours"],
        rate[r[1], "floor"], rate[r[1], "floor"] / rate[r[1], "ours"], r[3] == "" ? "" : "<= " r[3]
    }
  }' "$work/threads"

echo
echo "Each group beside another, 4 threads of each (the clipboard reading its own text under the"
echo "group lock, as the library's primitives take it): calls per second per thread, alone and"
echo "beside; slowdown is alone / beside; the floor: raw Xlib, each thread on its own connection"
echo
awk '
  { rate[$2, $3] = $5 }
  END {
    printf "| %-22s | %9s | %9s | %8s | %6s | %11s | %12s | %14s |\n", "group", "alone", "beside",
      "slowdown", "goal", "floor alone", "floor beside", "floor slowdown"
    print "|------------------------|-----------|-----------|----------|--------|-------------|--------------|----------------|"
    n = split("clipboard:clipboard, its own text|key:key state", rows, "|")
    for (i = 1; i <= n; i++) {
      split(rows[i], r, ":")
      a = rate["alone", r[1]]; b = rate["beside", r[1]]
      fa = rate["alone", "floor_" r[1]]; fb = rate["beside", "floor_" r[1]]
      printf "| %-22s | %9.0f | %9.0f | %8.2f | %6s | %11.0f | %12.0f | %14.2f |\n", r[2], a, b,
        a / b, "<= 1.2", fa, fb, fa / fb
    }
  }' "$work/threads"

echo
echo "One key state, ours against raw Xlib on a connection of its own (instructions under"
echo "callgrind, 2,000 calls)"
echo
awk '
  { ir[$1] = $2 }
  END {
    printf "| %-28s | %9s | %9s | %6s |\n", "call", "ours", "raw Xlib", "ratio"
    print "|------------------------------|-----------|-----------|--------|"
    printf "| %-28s | %9.0f | %9.0f | %6.3f |\n", "key state of A (Ir/call)", ir["key_state_ours"],
      ir["key_state_xlib"], ir["key_state_ours"] / ir["key_state_xlib"]
  }' "$work/count.ir"

fi

echo
echo "Loading the library from Neko: neko_init and vantorel_init, against a raw Neko library and"
echo "one primitive; then the first call of each kind, the first settings call against a program"
echo "that loads GLib and reads the same key file with it (median of 11 runs; goal 1.3)"
echo
awk '
  $1 == "load" { t[$2] = t[$2] " " $3; kb[$2] = kb[$2] " " $4 }
  function median(list,   v, m, i, j, x) {
    m = split(substr(list, 2), v, " ")
    for (i = 2; i <= m; i++)
      for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { x = v[j]; v[j] = v[j - 1]; v[j - 1] = x }
    return v[int((m + 1) / 2)]
  }
  END {
    floor = median(t["floor"])
    printf "| %-58s | %9s | %10s | %11s |\n", "step", "ms", "RSS added", "/ its floor"
    print "|------------------------------------------------------------|-----------|------------|-------------|"
    n = split("bridged:vantorel-debug - load, neko_init, vantorel_init|raw:raw Neko library - load, bind one primitive|first_settings_call:first settings call (the library alone)|first_temp_call:first temp folder call (the library alone)|floor:floor - dlopen GLib, load the key file, read it|first_url_call:first URL (loads vantorel-glib.so and GIO)|first_gtk_call:first call needing GTK (loads vantorel-gtk.so)", rows, "|")
    for (i = 1; i <= n; i++) {
      split(rows[i], r, ":")
      ratio = r[1] ~ /^first_(settings|temp)_call$/ ? sprintf("%.2f", median(t[r[1]]) / floor) : ""
      printf "| %-58s | %9.3f | %7d kB | %11s |\n", r[2], median(t[r[1]]) * 1e3, median(kb[r[1]]),
        ratio
    }
  }' "$work/load"

echo
echo "The settings store (median of $rounds stores, of $((rounds * 100)) reads; the floor: the same"
echo "bytes written to a new file, flushed, renamed over the store, the folder flushed, after each"
echo "store; store/floor: the median of the rounds' own; goal 1.2)"
echo
awk '
  BEGIN {
    printf "| %7s | %6s | %9s | %10s | %13s | %16s | %9s | %11s |\n", "keys", "values",
      "file", "read (µs)", "first read", "store (p90)", "floor", "store/floor"
    print "|---------|--------|-----------|------------|---------------|------------------|-----------|-------------|"
  }
  $1 == "settings" {
    values = $3 > 0 ? sprintf("%d kB", $3 / 1024) : "short"
    file = $4 >= 1e6 ? sprintf("%.1f MB", $4 / 1e6) : sprintf("%.1f kB", $4 / 1e3)
    printf "| %7d | %6s | %9s | %10.2f | %10.2f ms | %6.2f (%6.2f) ms | %6.2f ms | %11.2f |\n",
      $2, values, file, $5, $6, $7, $8, $9, $12
  }' "$work/settings"

echo
echo "A lookup in the key file in memory against GKeyFile's (g_key_file_get_string on the same"
echo "text loaded; fastest of $rounds runs over the names; goal 1.1)"
echo
awk '
  BEGIN {
    printf "| %7s | %6s | %14s | %14s | %6s |\n", "keys", "values", "ours", "GKeyFile", "ratio"
    print "|---------|--------|----------------|----------------|--------|"
  }
  $1 == "settings" {
    values = $3 > 0 ? sprintf("%d kB", $3 / 1024) : "short"
    unit = $3 > 0 ? "µs" : "ns"
    scale = $3 > 0 ? 1e-3 : 1
    printf "| %7d | %6s | %11.1f %s | %11.1f %s | %6.2f |\n", $2, values, $10 * scale, unit,
      $11 * scale, unit, $10 / $11
  }' "$work/settings"
