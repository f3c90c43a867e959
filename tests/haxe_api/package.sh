#!/usr/bin/env bash
# Installs the checkout as a haxelib package into a private repository, then compiles and runs
# a program with -lib vantorel from a folder outside the checkout, with no NEKOPATH: the
# package's class path and ndll folder must be all it needs. A define the package does not know
# is warned of as it compiles.
# Usage: package.sh <checkout> <ndll folder holding <bin>/vantorel-debug.ndll> <work folder>
set -euo pipefail
src=$1 ndll=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/package_env.sh"

app=$(mktemp -d)
trap 'rm -rf "$app"' EXIT
cd "$app"

cat >Main.hx <<'HX'
import vantorel.Dialogs;
import vantorel.TempFolder;

class Main {
    static function main() {
        Sys.println("temp " + TempFolder.path());
        var paths = Dialogs.openFile("Open", "Pick", [{description: "Text", pattern: "*.txt"}]);
        Sys.println("paths " + paths.join(","));
    }
}
HX
compile_cleanly "the -lib vantorel program" -lib vantorel -main Main -neko main.n

# A define of the package's name that it does not know is warned of, once per compile, on every
# target; its one define is not.
for target in "-neko warned.n" "-hl warned.hl" "-cpp warned-cpp -D no-compilation"; do
    warnings=$(haxe -lib vantorel -main Main $target -D vantorel-testbackend -D Vantorel-Test-Backend \
        -D vantorel-test-backend 2>&1 | sed 's/^.*vantorel\/Native.hx:[0-9]*: characters [0-9-]* : //')
    expect "unknown defines warned of ($target)" "$warnings" \
        "Warning : vantorel: -D Vantorel-Test-Backend is not a define of this package and changes nothing (its one define is -D vantorel-test-backend)
Warning : vantorel: -D vantorel-testbackend is not a define of this package and changes nothing (its one define is -D vantorel-test-backend)"
done

printf '%s\n' 'fileutils_get_temp_folder "/var/tmp/"' 'dialogs_open_file 2 "/x/a.txt" "/x/b.txt"' \
    >answers.txt
out=$(env -u NEKOPATH VANTOREL_SCRIPTED_ANSWERS="$app/answers.txt" \
    VANTOREL_SCRIPTED_LOG="$app/calls.log" timeout -s KILL 30 neko main.n 2>&1) || {
    echo "the -lib vantorel program failed:"
    echo "$out"
    exit 1
}
expect "program output" "$out" $'temp /var/tmp/\npaths /x/a.txt,/x/b.txt'
expect "filter object logged" "$(tail -n 1 calls.log)" 'dialogs_open_file "Open" "Pick" {1 "Text":"*.txt"}'
summary
