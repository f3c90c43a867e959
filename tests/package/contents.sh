#!/usr/bin/env bash
# What the zip holds: exactly the package's files and libraries, named after haxelib.json's
# version; the texts and the typed API as they are in the checkout; each library built for the
# system of its folder, exporting the library's entry points only, and loading on this machine
# (a Windows one: needing only Windows' own DLLs; a Mac one, which cannot load here, read by
# tests/mac/bundle.py: binding only what Apple's system libraries have, for the macOS that
# cmake/mac_target.cmake gives, and signed on arm64); and nothing, library or text, that names
# a path of the machine that made it.
# Usage: contents.sh <zip> <checkout> <loader for 64-bit x86 Linux> <loader for 32-bit x86 Linux>
#                    <export list made from the table> <number of primitives in the table>
zip=$1 checkout=$2 load64=$3 load32=$4 export_list=$5 primitives=$6
source "$(dirname "$0")/user.sh"

expect "the zip is named after the version" "$(basename "$zip")" "vantorel-$version.zip"

texts=(haxelib.json README.md LICENSE.txt CHANGES.md $(cd "$checkout" && ls docs/*.md))
# <folder in the zip>/<bin> | objdump's name for its format, or a Mac library's architectures
libraries='ndll/Linux64 elf64-x86-64
ndll/Windows64 pei-x86-64
ndll/Windows pei-i386
ndll/Mac64 mach-o:x86_64,arm64
ndll/MacArm64 mach-o:arm64
test-backend/Linux64 elf64-x86-64
test-backend/Linux elf32-i386
test-backend/Windows64 pei-x86-64
test-backend/Windows pei-i386'

wanted=$( {
    printf '%s\n' "${texts[@]}"
    (cd "$checkout" && find haxe -type f)
    while read -r folder _; do echo "$folder/vantorel-debug.ndll"; done <<<"$libraries"
    # The modules the GTK product loads from its own folder.
    printf '%s\n' ndll/Linux64/vantorel-glib.so ndll/Linux64/vantorel-gtk.so
    for folder in ndll/Linux64 ndll/Windows64 ndll/Mac64 test-backend/Linux64 test-backend/Windows64; do
        echo "$folder/vantorel.hdll"
    done
} | sort)
expect "the zip holds the package and nothing else" "$(unzip -Z1 "$zip" | grep -v '/$' | sort)" "$wanted"

pkg=$home/pkg
mkdir -p "$pkg"
(cd "$pkg" && unzip -q "$zip")
for file in "${texts[@]}" $(cd "$checkout" && find haxe -type f); do
    expect "$file as in the checkout" "$(cmp "$pkg/$file" "$checkout/$file" 2>&1 && echo same)" same
done
expect "the release notes open with this version" "$(grep -m 1 '^## ' "$pkg/CHANGES.md")" "## $version"

# format <library>: objdump's name for its format; for a Mac library, which Debian's objdump
# does not read, "mach-o:" and its architectures.
format() {
    local magic
    magic=$(od -An -tx1 -N4 "$1" | tr -d ' \n')
    if [ "$magic" = cafebabe ]; then
        echo "mach-o:$(llvm-objdump --macho --universal-headers "$1" |
            sed -n 's/^architecture //p' | paste -sd, -)"
    elif [ "$magic" = cffaedfe ]; then
        echo "mach-o:$(llvm-readobj --file-headers "$1" |
            sed -n 's/^Arch: aarch64$/arm64/p; s/^Arch: \(x86_64\)$/\1/p')"
    else
        objdump -f "$1" | sed -n 's/.*file format //p'
    fi
}
# minimum <architecture>: the macOS a Mac library of that architecture asks for.
minimum() {
    cmake -DARCHITECTURE="$1" -P "$checkout/tests/mac_targets.cmake" 2>&1 | sed -n 's/.*, macOS //p'
}

while read -r folder format; do
    library=$pkg/$folder/vantorel-debug.ndll
    [ -f "$library" ] || continue
    expect "$folder: built for its system" "$(format "$library")" "$format"
    exports=$(bash "$checkout/tests/exports.sh" "$library" "$export_list" 2>&1) || true
    expect "$folder: its exports" "$(tail -n 1 <<<"$exports")" "exports: the 18 expected names, nothing else"
    # A Windows library is not loaded here (the Windows configurations load theirs under Wine);
    # the export check has read its imports: Windows' own DLLs only.
    case $format in
    elf64-x86-64) expect "$folder: loads here" "$("$load64" "$library" 2>&1)" loaded ;;
    elf32-i386) expect "$folder: loads here" "$("$load32" "$library" 2>&1)" loaded ;;
    mach-o:*)
        arches=()
        for architecture in $(tr , ' ' <<<"${format#mach-o:}"); do
            arches+=(--arch "$architecture=$(minimum "$architecture")")
        done
        read=$(python3 "$checkout/tests/mac/bundle.py" check "$library" \
            --stubs "$checkout/mac/apple/sdk" "${arches[@]}" 2>&1) && read=ok
        expect "$folder: what a Mac needs of it" "$read" ok
        ;;
    esac
done <<<"$libraries"

# The HashLink libraries: 64-bit Linux and Windows, Intel Macs, exporting the natives the typed API declares
# and nothing else: both forms of each primitive of the table, and hashlink_init.
natives_count=$((primitives * 2 + 1))
for entry in "ndll/Linux64 elf64-x86-64" "ndll/Windows64 pei-x86-64" "ndll/Mac64 mach-o:x86_64" \
    "test-backend/Linux64 elf64-x86-64" "test-backend/Windows64 pei-x86-64"; do
    read -r folder format <<<"$entry"
    hdll=$pkg/$folder/vantorel.hdll
    expect "$folder/vantorel.hdll: built for its system" "$(format "$hdll" 2>&1)" "$format"
    natives=$(bash "$checkout/tests/hl_host/natives.sh" "$hdll" "$pkg/haxe/vantorel/HashLink.hx" 2>&1) || true
    expect "$folder/vantorel.hdll: its exports" "$(tail -n 1 <<<"$natives")" \
        "exports: the $natives_count declared natives, nothing else"
done

# The build folders lie inside the checkout, so one search finds both.
expect "no file names the checkout's path" "$(grep -rlaF "$checkout" "$pkg" | sed "s|^$pkg/||" || true)" ""
summary
