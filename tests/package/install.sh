#!/usr/bin/env bash
# The zip as a user installs it: `haxelib install` into a fresh repository (and, as the README
# has it, after `haxelib setup` on a machine where haxelib has never run), then programs
# compiled with -lib vantorel for Neko and run from folders outside the checkout, against the
# installed package: the test backend switched on with -D vantorel-test-backend whatever lies in
# the working folder or on NEKOPATH, a missing test backend refused, the product from the
# package's own ndll/Linux64/, and the two search paths that NEKOPATH does and does not reach.
# Usage: install.sh <zip> <checkout>
zip=$1 checkout=$2
source "$(dirname "$0")/user.sh"
neko_std=/usr/lib/x86_64-linux-gnu/neko
[ -f "$neko_std/std.ndll" ] || { echo "no std.ndll in $neko_std"; exit 1; }

expect "haxelib lists the installed version, not a dev folder" "$(as_user haxelib list)" "vantorel: [$version]"
expect "the package's folder is in the fresh repository" "$installed" "$repo/vantorel/${version//./,}/"

# The README's install on a machine where haxelib has never run: haxelib refuses until
# `haxelib setup` has given it a repository, then the zip installs.
fresh=$home/fresh
mkdir -p "$fresh"
as_fresh() {
    (cd "$home" && env -i PATH="$user_path" HOME="$fresh" "$@" </dev/null 2>&1)
}
expect "haxelib before its setup" "$(as_fresh haxelib install "vantorel-$version.zip" | head -n 1)" \
    'Error: This is the first time you are running haxelib. Please run `haxelib setup` first'
as_fresh haxelib setup "$fresh/haxelib" >/dev/null
as_fresh haxelib install "vantorel-$version.zip" >/dev/null
expect "the README's install after haxelib setup" "$(as_fresh haxelib list)" "vantorel: [$version]"

mkdir -p "$home/src"
cat >"$home/src/Main.hx" <<'HX'
import sys.io.File;
import vantorel.Clipboard;
import vantorel.Dialogs;
import vantorel.Native;
import vantorel.TempFolder;

class Main {
    static function main() {
        Sys.println("test backend " + Native.TEST_BACKEND);
        Sys.println("temp " + TempFolder.path());
        if (Sys.args()[0] == "dialogs") {
            var paths = Dialogs.openFile("Open", "Pick", [{description: "Text", pattern: "*.txt"}]);
            Sys.println("paths " + paths.join(","));
            Sys.println("refused text " + Clipboard.setText("a\x00b"));
        }
        Sys.println("package ndll " + Native.PACKAGE_NDLL);
        // /proc files report no size, so they are read as a stream.
        for (line in File.read("/proc/self/maps").readAll().toString().split("\n"))
            if (StringTools.endsWith(line, "/vantorel-debug.ndll")) {
                Sys.println("loaded " + line.substr(line.indexOf("/")));
                break;
            }
    }
}
HX
compile() {
    local out
    if ! out=$(cd "$home/src" && as_user haxe "$@" -main Main -neko main.n 2>&1) || [ -n "$out" ]; then
        echo "haxe $* did not compile cleanly:"
        echo "$out"
        exit 1
    fi
}

# run <folder> <program arguments...>: runs the program with the scripted platform's files in
# <folder>, prints its output and then its log.
run() {
    local folder=$1
    shift
    (cd "$folder" && as_user VANTOREL_SCRIPTED_ANSWERS=answers.txt VANTOREL_SCRIPTED_LOG=calls.log \
        "${extra_env[@]}" timeout -s KILL 30 neko "$home/src/main.n" "$@" 2>&1) || echo "status $?"
    echo "-- log"
    cat "$folder/calls.log" 2>/dev/null || true
}
answers() {
    mkdir -p "$1"
    printf '%s\n' 'fileutils_get_temp_folder "/scripted/tmp/"' 'dialogs_open_file 2 "/x/a.txt" "/x/b.txt"' \
        >"$1/answers.txt"
}

compile -lib vantorel -D vantorel-test-backend
extra_env=()

# CI: compiled with -D vantorel-test-backend, the program takes the package's test backend, even
# run from a folder holding the product, with the product on NEKOPATH.
ci=$home/ci
answers "$ci"
cp "$installed/ndll/Linux64/vantorel-debug.ndll" "$ci/"
extra_env=(NEKOPATH="${installed}ndll/Linux64:$neko_std")
expect "the test backend by -D vantorel-test-backend" "$(run "$ci" dialogs)" "test backend true
temp /scripted/tmp/
paths /x/a.txt,/x/b.txt
refused text -1
package ndll ${installed}ndll/
loaded ${installed}test-backend/Linux64/vantorel-debug.ndll
-- log
misc_initialize
fileutils_get_temp_folder
dialogs_open_file \"Open\" \"Pick\" {1 \"Text\":\"*.txt\"}"
extra_env=()

# Without its test backend the program fails at its first call, naming the path, and loads no
# other library.
mv "${installed}test-backend" "${installed}test-backend.away"
missing=$home/missing
answers "$missing"
expect "no test backend, no other library" "$(run "$missing" | grep -v '^Called from')" "test backend true
Uncaught exception - vantorel: compiled with -D vantorel-test-backend, but there is no test backend at ${installed}test-backend/Linux64/vantorel-debug.ndll
status 1
-- log"
mv "${installed}test-backend.away" "${installed}test-backend"

compile -lib vantorel

# Without it the product answers from the package's ndll/Linux64/; without a display it shows
# nothing, and it keeps no log.
product=$home/product
answers "$product"
got=$(run "$product")
expect "the product from the installed package" "$(sed 's/^temp .*\/$/temp <a folder>/' <<<"$got")" \
    "test backend false
temp <a folder>
package ndll ${installed}ndll/
loaded ${installed}ndll/Linux64/vantorel-debug.ndll
-- log"

# Without the library in the package the first call raises one line: the library, the folders
# Neko looked in, what to install or ship.
mv "${installed}ndll/Linux64/vantorel-debug.ndll" "$home/vantorel-debug.ndll.away"
extra_env=(NEKOPATH="$neko_std")
expect "no library in the package" "$(run "$product" | grep -v '^Called from')" "test backend false
Uncaught exception - vantorel: vantorel-debug.ndll not found in ./, ${installed}ndll/Linux64/, $neko_std/: install the vantorel haxelib, or ship the files of its ndll/Linux64/ in the working folder or a folder of NEKOPATH
status 1
-- log"
mv "$home/vantorel-debug.ndll.away" "${installed}ndll/Linux64/vantorel-debug.ndll"

# NEKOPATH comes after the folder -lib vantorel compiles in: it does not reach the test backend.
extra_env=(NEKOPATH="${installed}test-backend/Linux64:$neko_std")
expect "NEKOPATH under -lib vantorel still loads the product" \
    "$(run "$product" | grep '^loaded\|^-- log' | tr '\n' ' ')" \
    "loaded ${installed}ndll/Linux64/vantorel-debug.ndll -- log "

# Compiled with the package's class path instead, the program follows NEKOPATH.
compile -cp "${installed}haxe"
plain=$home/plain
answers "$plain"
expect "NEKOPATH without -lib vantorel loads the test backend" \
    "$(run "$plain" | grep '^temp\|^loaded\|^misc' | tr '\n' ' ')" \
    "temp /scripted/tmp/ loaded ${installed}test-backend/Linux64/vantorel-debug.ndll misc_initialize "

expect "nothing ran from the checkout" "$(grep -rlF "$checkout" "$home" || true)" ""
summary
