#!/usr/bin/env bash
# What a Mac shows of the bundles cross-built on Linux, run by .github/workflows/macos.yml on an
# Intel and an Apple silicon Mac after the Mac's own builds: each bundle of this Mac's processor,
# the universal Mac64 one too, loads with every symbol bound at once; its exports are the
# generated list's and those of the Mac's own build; each symbol it binds that the Mac's own
# build from the same declarations binds too is bound from the same library, as the SDK's stubs
# say (what one compiler calls and the other does not is shown, as are the differences with the
# build on the SDK's own framework headers); and a Neko program compiled with -lib vantorel finds
# it and calls it through the typed API.
# Usage: on_a_mac.sh <x86_64 | arm64> <cross-built folder> <SDK build> <SDK-headers build>
set -uo pipefail
arch=$1 cross=$(cd "$2" && pwd) sdk=$3 headers=$4
checkout=$(cd "$(dirname "$0")/../.." && pwd)
bin=Mac64
[ "$arch" = arm64 ] && bin=MacArm64
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# expect <what> <actual> <expected>
expect() {
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
    else
        echo "FAIL: $1 (< expected, > actual)"
        diff <(echo "$3") <(echo "$2")
        failed=1
    fi
}
exports() { nm -g -U -arch "$arch" "$1" | awk '{print $NF}' | sort; }
# binds <library>: "<symbol> <library it is bound from>", by symbol.
binds() {
    nm -m -u -arch "$arch" "$1" | sed -n 's/.*external \([^ ]*\) (from \([^)]*\)).*/\1 \2/p' | sort
}

cc -Wall -Werror -o "$work/load" "$checkout/tests/package/load.c"
for library in "$cross/ndll/$bin/vantorel-debug.ndll" "$cross/ndll/Mac64/vantorel-debug.ndll"; do
    expect "$library loads" "$("$work/load" "$library" 2>&1)" loaded
done

for name in vantorel-debug.ndll vantorel.hdll; do
    built=$cross/ndll/$bin/$name
    [ -f "$built" ] || continue
    expect "$name: exports as the Mac's own build's" "$(exports "$built")" \
        "$(exports "$sdk/ndll/$bin/$name")"
    own=$sdk/ndll/$bin/$name
    expect "$name: each symbol bound by both from the same library" \
        "$(join <(binds "$built") <(binds "$own") | awk '$2 != $3')" ""
    echo "$name: bound by one build alone (< cross-built, > the Mac's own):"
    diff <(binds "$built" | cut -d' ' -f1) <(binds "$own" | cut -d' ' -f1) && echo "(none)"
    echo "$name: the bind table of the build on the SDK's own headers (< ours, > the SDK's):"
    diff <(binds "$own") <(binds "$headers/ndll/$bin/$name") && echo "(the same)"
done
expect "exports as the generated list" "$(exports "$cross/ndll/$bin/vantorel-debug.ndll")" \
    "$(sort "$cross/build/mac/x86_64/exports/exports.mac")"

# Neko finds the library through haxelib, in the package's ndll/Mac64/ (on Apple silicon too).
mkdir -p "$checkout/ndll"
cp -R "$cross/ndll/Mac64" "$cross/ndll/MacArm64" "$checkout/ndll/"
(cd "$work" && haxelib newrepo >/dev/null && haxelib dev vantorel "$checkout" >/dev/null &&
    haxe -lib vantorel -cp "$checkout/tests/mac" -main MacLoad -neko load.n)
expect "Neko calls the library through the typed API" "$(cd "$work" && neko load.n 2>&1)" \
"temp /var/tmp/
key 0
screen measured
settings stored"

exit $failed
