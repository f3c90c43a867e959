#!/usr/bin/env bash
# Runs the Neko load program (Load.hx) against the scripted library, in a folder of its own:
#   load.sh flat     <Load.n> <folder of the ndll> <folder of std.ndll> <rounds>
#       resident memory must stay flat and every result be right;
#   load.sh memcheck <Load.n> <folder of the ndll> <folder of std.ndll> <rounds>
#       the same under valgrind's memcheck, which must report no lost block and no error whose
#       stack passes through the library.
set -euo pipefail
mode=$1 program=$2 ndll_dir=$3 std_dir=$4 rounds=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export NEKOPATH="$ndll_dir:$std_dir"

case $mode in
flat)
  exec neko "$program" "$rounds"
  ;;
memcheck)
  # The resident-memory limit means nothing under valgrind, hence the large allowance.
  status=0
  valgrind --leak-check=full --show-leak-kinds=definite,indirect,possible --num-callers=40 \
    --log-file="$work/memcheck.log" neko "$program" "$rounds" 1000000 || status=$?
  # Neko's collector scans memory that memcheck takes for uninitialised, also when the library
  # allocates: those reports are the VM's own. What counts is a report whose innermost frame
  # outside the C library and valgrind's own is in the library (which holds the scripted
  # platform too), and any lost block.
  ours=$(sed 's/^==[0-9]*== \{0,1\}//' "$work/memcheck.log" | awk '
    BEGIN { RS = "" }
    {
      n = split($0, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (lines[i] !~ /^ *(at|by) 0x/ || lines[i] ~ /vgpreload|libc\.so/)
          continue
        if (lines[i] ~ /vantorel-debug\.ndll/)
          print $0 "\n"
        break
      }
    }')
  lost=$(grep -E '(definitely|indirectly|possibly) lost: [1-9]' "$work/memcheck.log" || true)
  grep -E 'ERROR SUMMARY|lost:|no leaks are possible' "$work/memcheck.log" | sed 's/^==[0-9]*== //'
  if [ -n "$ours" ] || [ -n "$lost" ]; then
    echo "memcheck reports from the library:"
    echo "$ours"
    echo "$lost"
    exit 1
  fi
  [ "$status" -eq 0 ] || { echo "the load program failed under valgrind ($status)"; exit 1; }
  echo "memcheck: nothing from the library"
  ;;
*)
  echo "usage: load.sh flat|memcheck <Load.n> <ndll folder> <std.ndll folder> <rounds>" >&2
  exit 2
  ;;
esac
