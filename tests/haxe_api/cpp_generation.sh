#!/usr/bin/env bash
# Generates the C++ of the API test program and of the demo (hxcpp itself cannot be installed
# here, so nothing is compiled): the compiler type-checks the cpp paths of the API and must say
# nothing. Usage: cpp_generation.sh <checkout> <work folder>
set -euo pipefail
src=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
cd "$work"

failed=0
for program in "ApiTest $here" "Demo $src/demo"; do
    main=${program%% *} cp=${program#* }
    if ! haxe -cp "$src/haxe" -cp "$cp" -main "$main" -cpp "cpp-$main" -D no-compilation \
        >"$main.log" 2>&1 || [ -s "$main.log" ]; then
        echo "FAIL C++ generation of $main:"
        cat "$main.log"
        failed=$((failed + 1))
    fi
done
echo "$((2 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
