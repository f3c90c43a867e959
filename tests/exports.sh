#!/usr/bin/env bash
# Checks that the built library exports exactly the names of the export list, nothing more: the
# version script made from the table of primitives (exports.map: the entry point, neko_init__5
# and each row's getter). A Windows library (PE) is read from its export table, where a name may
# also be exported by ordinal alone or forwarded elsewhere: neither may happen. It must also need
# no DLL but those every Windows has (the mingw runtime is linked in). A Mac library (Mach-O) is
# read from its symbol table, each architecture of a universal one alone, its names without the
# leading underscore of Mach-O symbols.
set -euo pipefail
library=$1 list=$2
expected=$(awk '/global:/{g=1;next} /local:/{g=0} g{gsub(/[ ;]/,""); if($0!="") print}' "$list" |
    sort)

if [ "$(head -c 2 "$library")" = MZ ]; then
    table=$(objdump -p "$library")
    actual=$(printf '%s\n' "$table" |
        awk '/^\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^$/{t=0} t{print $NF}' | sort)
    # Every entry of the address table has a name: as many addresses as names.
    addresses=$(printf '%s\n' "$table" | sed -n 's/^\tExport Address Table[ \t]*\([0-9a-f]*\)$/\1/p' | head -1)
    names=$(printf '%s\n' "$table" | sed -n 's/^\t\[Name Pointer\/Ordinal\] Table[ \t]*\([0-9a-f]*\)$/\1/p' | head -1)
    if [ -z "$addresses" ] || [ $((16#$addresses)) -ne $((16#${names:-0})) ]; then
        echo "exports: $((16#${addresses:-0})) addresses but $((16#${names:-0})) names"
        exit 1
    fi
    if printf '%s\n' "$table" | grep -q 'Forwarder RVA'; then
        echo "exports: a name is forwarded to another DLL"
        exit 1
    fi
    # What Windows itself provides; nothing of mingw (libgcc_s_*, libstdc++-6, libwinpthread-1).
    allowed='^(KERNEL32|USER32|GDI32|ADVAPI32|ole32|SHELL32|SHLWAPI|msvcrt)\.dll$'
    imports=$(printf '%s\n' "$table" | sed -n 's/^\tDLL Name: //p')
    unexpected=$(printf '%s\n' "$imports" | grep -viE "$allowed" || true)
    if [ -n "$unexpected" ]; then
        echo "imports: the library needs DLLs Windows does not have:" $unexpected
        exit 1
    fi
    echo "imports:" $imports
fi

# compare <what> <names>: the names are exactly the expected ones, eighteen of them.
compare() {
    if [ "$expected" != "$2" ]; then
        echo "$1exports differ (< expected, > actual):"
        diff <(echo "$expected") <(echo "$2") || true
        exit 1
    fi
    local count
    count=$(echo "$2" | wc -l)
    [ "$count" -eq 18 ] || { echo "$1expected 18 exports, found $count"; exit 1; }
}

case $(od -An -tx1 -N4 "$library" | tr -d ' \n') in
cffaedfe | cafebabe)
    # LLVM's nm here; a Mac's own there (where the library has one architecture).
    nm=$(command -v llvm-nm || echo nm)
    architectures=$(llvm-objdump --macho --universal-headers "$library" 2>/dev/null |
        sed -n 's/^architecture //p' || true)
    for architecture in ${architectures:-""}; do
        compare "${architecture:+$architecture: }" "$("$nm" -g -U ${architecture:+--arch=$architecture} \
            "$library" | awk '{print $NF}' | sed 's/^_//' | sort)"
    done
    ;;
*)
    [ -n "${actual:-}" ] || actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
    compare "" "$actual"
    ;;
esac
echo "exports: the 18 expected names, nothing else"
