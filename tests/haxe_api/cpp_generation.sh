#!/usr/bin/env bash
# The hxcpp target, checked in the C++ that Haxe generates (hxcpp itself cannot be installed
# here, so nothing is linked): the API test program and the demo must generate without a word
# from the compiler, the API must add the executable's folder and the package's ndll/<bin>/ to
# hxcpp's search path before its first load, <bin> must be hxcpp's folder name for each system
# and processor the generated code can be compiled for, and no value may be given a C++ type
# the generated code cannot convert it to.
# Usage: cpp_generation.sh <checkout> <work folder>
set -euo pipefail
src=$1
here=$(cd "$(dirname "$0")" && pwd)
# A space in every path: the package's folder ends up as a C++ string literal.
work="$2/with space"
rm -rf "$2"
ndll=$work/ndll
source "$here/package_env.sh"
mkdir -p "$ndll"
cd "$work"

# The API test through -lib vantorel (an absolute class path from haxelib), the demo through a
# class path relative to the compiler's folder: both must name the package's folder absolutely.
generate() {
    local main=$1
    shift
    if haxe "$@" -main "$main" -cpp "cpp-$main" -D no-compilation >"$main.log" 2>&1 &&
        [ ! -s "$main.log" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL C++ generation of $main:"
        cat "$main.log"
    fi
}
generate ApiTest -lib vantorel -cp "$here"
generate Demo -cp package/haxe -cp "$src/demo"
generate FirstCalls -lib vantorel -cp "$here" -D vantorel-test-backend
generate AsyncAnswered -lib vantorel -cp "$here" -D vantorel-test-backend
generate AsyncBare -lib vantorel -cp "$here" -D vantorel-test-backend

# The body of one generated function, from its definition to the line after it.
body() {
    sed -n "/$2(.*){\$/,/^STATIC_HX_DEFINE/p" "$1"
}

for main in ApiTest Demo; do
    native="cpp-$main/src/vantorel/Native.cpp"
    [ -f "$native" ] || { expect "$main: Native.cpp generated" no yes; continue; }
    expect "$main: the package's ndll folder" \
        "$(sed -n 's/.*PACKAGE_NDLL = HX_("\([^"]*\)".*/\1/p' "$native")" "$work/package/ndll/"
    load=$(body "$native" Native_obj::loaded)
    expect "$main: search paths added before the first load" \
        "$(grep -o 'addSearchPaths()\|find(HX_("vantorel_init"' <<<"$load" | head -2 | tr '\n' ' ')" \
        'addSearchPaths() find(HX_("vantorel_init" '
    add=$(body "$native" Native_obj::addSearchPaths)
    expect "$main: the executable's search folders pushed" \
        "$(grep -oF -e 'bin()' -e '::Sys_obj::programPath()' -e 'searchFolders(' \
            -e '::cpp::Lib_obj::pushDllSearchPath(' <<<"$add" | tr '\n' ' ')" \
        '::Sys_obj::programPath() searchFolders( bin() ::cpp::Lib_obj::pushDllSearchPath( '
    expect "$main: the folder name is the compiler's" \
        "$(body "$native" Native_obj::bin | grep -oF 'vantorel_bin_folder()')" 'vantorel_bin_folder()'
    # The lock is taken before the set-up and the first find, and released on both ways out.
    expect "$main: every load under the lock" \
        "$(grep -oE 'loading->(acquire|release)\(\)|Native_obj::find\(|::cpp::Lib_obj::load\(' \
            <<<"$load" | tr '\n' ' ')" \
        'loading->acquire() Native_obj::find( Native_obj::find( loading->release() '
    # A load's failure leaves as the host's own String: a Haxe throw would wrap it in an
    # exception that uncaught prints as "Error : ValueException", its text stripped.
    expect "$main: a load's failure raised, not thrown" \
        "$(grep -oE 'Native_obj::raise\(failure\)|HX_STACK_DO_THROW\(' <<<"$load" | tail -1)" \
        'Native_obj::raise(failure)'
    expect "$main: raised as the host's own value" \
        "$(body "$native" Native_obj::raise | grep -oE 'HX_STACK_DO_(RE)?THROW\([^;]*')" \
        'HX_STACK_DO_RETHROW(text)'
    expect "$main: hxcpp's loader called from find alone" \
        "$(grep -rlF '::cpp::Lib_obj::load(' "cpp-$main/src" | sed 's|.*/src/||')" 'vantorel/Native.cpp'
    # A scalar initialised from a string literal is what `var x:Int = cast "7"` generates; it
    # does not compile.
    expect "$main: no scalar made from a string literal" \
        "$(grep -rnE '\b(int|bool|Float)\s+\w+\s*=\s*HX_\(' "cpp-$main/src" || true)" ""
done

# Compiled for the test backend: no other library is looked for.
native=cpp-FirstCalls/src/vantorel/Native.cpp
expect "test backend: switched on" "$(grep -o 'TEST_BACKEND = [a-z]*' "$native")" 'TEST_BACKEND = true'
expect "test backend: its folder" \
    "$(grep -o 'HX_("[^"]*test-backend/"' "$native" | sed 's/HX_("\(.*\)"/\1/')" \
    "$work/package/test-backend/"

# The folder name, as each compiler hxcpp may use would build the generated function.
sed -n '/^static const char \*vantorel_bin_folder() {$/,/^}$/p' cpp-ApiTest/src/vantorel/Native.cpp \
    >bin_folder.cpp
while read -r target bin; do
    compile=(clang++ -x c++ -std=c++11 --target="$target" -nostdinc++)
    got=$("${compile[@]}" -Wall -Werror -Wno-unused-function -fsyntax-only bin_folder.cpp 2>&1 &&
        "${compile[@]}" -E -P bin_folder.cpp | sed -n 's/^ *return "\(.*\)";$/\1/p') || true
    expect "ndll folder for $target" "$got" "$bin"
done <<'TARGETS'
x86_64-linux-gnu Linux64
i386-linux-gnu Linux
aarch64-linux-gnu LinuxArm64
x86_64-apple-macosx10.9 Mac64
i386-apple-macosx10.6 Mac
arm64-apple-macosx11 MacArm64
x86_64-pc-windows-msvc Windows64
i686-pc-windows-msvc Windows
x86_64-w64-windows-gnu Windows64
i686-w64-windows-gnu Windows
armv7-linux-gnueabihf
TARGETS

summary
