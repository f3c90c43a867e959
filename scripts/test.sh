#!/usr/bin/env bash
# Builds every configuration the suite needs and runs all of their tests; ends with the
# pass/fail counts of all of them together. tests/CMakeLists.txt decides which suites each
# configuration has.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
jobs=$(nproc)
root=$PWD
passed=0 failed=0 status=0

# run <name> <cmake options...>: configures, builds and tests build/<name> from the checkout, or
# from the folder in $srcdir.
run() {
  local name=$1
  shift
  echo "=== $name"
  if ! cmake -S "${srcdir:-.}" -B "build/$name" -DBUILD_TESTING=ON "$@" >"build/$name.configure.log" 2>&1 ||
     ! cmake --build "build/$name" -j"$jobs" >"build/$name.build.log" 2>&1; then
    cat "build/$name.configure.log" "build/$name.build.log" 2>/dev/null | tail -40
    echo "$name: build failed"
    failed=$((failed + 1)) status=1
    return
  fi
  local log="build/$name.test.log"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "build/$name" -j"$jobs" --output-on-failure --timeout 600 >"$log" 2>&1
  local rc=$?
  grep -E 'tests passed|\*\*\*(Failed|Timeout|Exception)' "$log" | tail -30
  local total bad
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  bad=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed.*/\1/p' "$log" | tail -1)
  if [ -z "$total" ]; then
    echo "$name: ctest gave no summary"
    tail -20 "$log"
    failed=$((failed + 1)) status=1
    return
  fi
  passed=$((passed + total - bad)) failed=$((failed + bad))
  [ "$rc" -eq 0 ] || status=1
}

mkdir -p build
# The library as scripts/build.sh builds it, optimised, in the folder they share: whichever of the
# two ran first, the other finds the same configuration, and a warning that only the optimiser
# raises fails here on every machine.
run product -DVANTOREL_PLATFORM=gtk -DCMAKE_BUILD_TYPE=RelWithDebInfo
run gnustep -DVANTOREL_PLATFORM=mac -DVANTOREL_NDLL_DIR="$root/build/gnustep/ndll"
run gnustep-clang -DVANTOREL_PLATFORM=mac -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_OBJC_COMPILER=clang -DVANTOREL_NDLL_DIR="$root/build/gnustep-clang/ndll"
run gtk-sanitize -DVANTOREL_PLATFORM=gtk -DVANTOREL_SANITIZE=ON \
  -DVANTOREL_NDLL_DIR="$root/build/gtk-sanitize/ndll" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
run scripted -DVANTOREL_PLATFORM=scripted -DVANTOREL_NDLL_DIR="$root/build/scripted/ndll"
run sanitize -DVANTOREL_PLATFORM=scripted -DVANTOREL_SANITIZE=ON \
  -DVANTOREL_NDLL_DIR="$root/build/sanitize/ndll" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
run hl-scripted -DVANTOREL_PLATFORM=scripted -DVANTOREL_HASHLINK_SUITE=ON -DVANTOREL_SANITIZE=ON \
  -DVANTOREL_NDLL_DIR="$root/build/hl-scripted/ndll" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++

run fuzz -DVANTOREL_PLATFORM=scripted -DVANTOREL_SANITIZE=ON -DVANTOREL_FUZZ=ON \
  -DVANTOREL_NDLL_DIR="$root/build/fuzz/ndll" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

# Debian's GoogleTest library is 64-bit only: the 32-bit build gets one compiled from its sources.
# The -m32 flags are given at configure time too, so that CMake sees 4-byte pointers and takes it.
gtest_m32=build/gtest-m32
if [ -f "$gtest_m32/install/lib/cmake/GTest/GTestConfig.cmake" ] ||
   { cmake -S /usr/src/googletest -B "$gtest_m32" -DBUILD_GMOCK=OFF -DCMAKE_C_FLAGS=-m32 \
       -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_INSTALL_PREFIX="$root/$gtest_m32/install" &&
     cmake --build "$gtest_m32" -j"$jobs" && cmake --install "$gtest_m32"; } >"$gtest_m32.log" 2>&1
then
  run m32 -DVANTOREL_PLATFORM=scripted -DVANTOREL_M32=ON -DCMAKE_C_FLAGS=-m32 \
    -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_PREFIX_PATH="$root/$gtest_m32/install" \
    -DVANTOREL_NDLL_DIR="$root/build/m32/ndll"
else
  tail -20 "$gtest_m32.log"
  echo "m32: GoogleTest for 32-bit x86 did not build"
  failed=$((failed + 1)) status=1
fi

# Windows, 32-bit before 64-bit (which reads what the 32-bit build stores). GoogleTest has no
# mingw package: it is built from its sources with each toolchain.
for arch in i686 x86_64; do
  bits=32
  [ "$arch" = x86_64 ] && bits=64
  toolchain=$root/cmake/mingw-$arch.cmake
  gtest=build/gtest-mingw-$arch
  if [ -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ] ||
     { cmake -S /usr/src/googletest -B "$gtest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
         -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$root/$gtest/install" &&
       cmake --build "$gtest" -j"$jobs" && cmake --install "$gtest"; } >"$gtest.log" 2>&1
  then
    run win$bits-scripted -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVANTOREL_PLATFORM=scripted \
      -DGTest_DIR="$root/$gtest/install/lib/cmake/GTest" \
      -DVANTOREL_NDLL_DIR="$root/build/win$bits-scripted/ndll"
    if [ "$bits" = 64 ]; then
      run hl-win64-scripted -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVANTOREL_PLATFORM=scripted \
        -DVANTOREL_HASHLINK_SUITE=ON -DGTest_DIR="$root/$gtest/install/lib/cmake/GTest" \
        -DVANTOREL_NDLL_DIR="$root/build/hl-win64-scripted/ndll"
    fi
  else
    tail -20 "$gtest.log"
    echo "win$bits-scripted: GoogleTest for mingw-w64 $arch did not build"
    failed=$((failed + 1)) status=1
  fi
  peer=()
  [ "$bits" = 64 ] && peer=(-DVANTOREL_WINDOWS_PEER="$root/build/win32")
  run win$bits -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVANTOREL_NDLL_DIR="$root/build/win$bits/ndll" \
    "${peer[@]}"
done

# The Mac libraries, cross-built (mac/cross/) and read: they cannot run here.
srcdir=mac/cross run mac-cross -DVANTOREL_NDLL_DIR="$root/build/mac-cross/ndll"

# The zip is made in build/package/ and tested from a fresh home folder outside the checkout.
echo "=== package"
version=$(haxe -cp scripts --run HaxelibField haxelib.json version)
if bash scripts/package.sh >build/package.log 2>&1; then
  srcdir=tests/package run zip -DVANTOREL_ZIP="$root/build/vantorel-$version.zip"
else
  tail -30 build/package.log
  echo "package: scripts/package.sh failed"
  failed=$((failed + 1)) status=1
fi

echo "$passed passed, $failed failed"
exit $status
