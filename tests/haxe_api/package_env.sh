# Sourced by the test scripts: makes the work folder anew, lays out the checkout in it as a haxelib
# package whose ndll folder (and test-backend folder, as the zip has one) is the one of the build
# under test, and registers it as "vantorel" in a private repository, so that -lib vantorel finds
# that build and no user's haxelib setup is read or changed. Then offers compile_cleanly, for the
# programs compiled against it, and the counted checks (tests/common/expect.sh).
# Needs: src (checkout), ndll (folder holding <bin>/vantorel-debug.ndll), work (the work folder).
rm -rf "$work" && mkdir -p "$work"
package=$work/package
mkdir -p "$package" "$work/repo"
ln -s "$src/haxelib.json" "$package/haxelib.json"
ln -s "$src/haxe" "$package/haxe"
ln -s "$ndll" "$package/ndll"
ln -s "$ndll" "$package/test-backend"
export HAXELIB_PATH=$work/repo
(cd "$work" && haxelib dev vantorel "$package" >/dev/null)
source "$src/tests/common/expect.sh"

# compile_cleanly <what> <haxe arguments...>: compiles in the current folder with haxe, which must
# say nothing; else prints that it did not compile <what> cleanly and what it said, and ends the
# script.
compile_cleanly() {
    local what=$1
    shift
    if ! haxe "$@" >compile.log 2>&1 || [ -s compile.log ]; then
        echo "haxe did not compile $what cleanly:"
        cat compile.log
        exit 1
    fi
}
