# Sourced by the test scripts: lays out the checkout as a haxelib package whose ndll folder is
# the one of the build under test, and registers it as "vantorel" in a private repository, so
# that -lib vantorel finds that build and no user's haxelib setup is read or changed.
# Needs: src (checkout), ndll (folder holding <bin>/vantorel-debug.ndll), work (empty folder).
package=$work/package
mkdir -p "$package" "$work/repo"
ln -s "$src/haxelib.json" "$package/haxelib.json"
ln -s "$src/haxe" "$package/haxe"
ln -s "$ndll" "$package/ndll"
export HAXELIB_PATH=$work/repo
(cd "$work" && haxelib dev vantorel "$package" >/dev/null)
