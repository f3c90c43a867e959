#!/usr/bin/env bash
# The hl target: the API test program, the asynchronous dialogs' one and the demo compile to
# HashLink bytecode through -lib vantorel without a word from the compiler (hl itself is no
# package here: they run on a real hl outside the suite); with -D vantorel-test-backend the
# natives name the package's test backend by its path, without it the library hl finds by name.
# Usage: hl_generation.sh <checkout> <work folder>
set -euo pipefail
src=$1 work=$2
here=$src/tests/haxe_api
ndll=$work/ndll
source "$here/package_env.sh"
mkdir -p "$ndll"
cd "$work"
status=0
for main in ApiTest Demo AsyncAnswered; do
    cp="$here"
    [ "$main" = Demo ] && cp="$src/demo"
    if ! haxe -lib vantorel -cp "$cp" -main "$main" -hl "$main.hl" >"$main.log" 2>&1 ||
        [ -s "$main.log" ] || [ ! -s "$main.hl" ]; then
        echo "haxe did not compile $main for hl cleanly:"
        cat "$main.log"
        status=1
    fi
done
# The natives' library as the bytecode names it.
backend="$package/test-backend/Linux64/vantorel"
if ! haxe -lib vantorel -cp "$here" -main ApiTest -hl switched.hl -D vantorel-test-backend \
    >switched.log 2>&1 || [ -s switched.log ]; then
    echo "haxe did not compile ApiTest with -D vantorel-test-backend cleanly:"
    cat switched.log
    status=1
fi
if ! grep -qaF "$backend" switched.hl; then
    echo "with -D vantorel-test-backend the bytecode does not name $backend"
    status=1
fi
if grep -qaF "$backend" ApiTest.hl; then
    echo "without -D vantorel-test-backend the bytecode names $backend"
    status=1
fi
exit $status
