# Cross-builds the Mac library for 32-bit x86 (ndll/Mac/), macOS 10.6 and later, on the fragile
# Objective-C runtime:
#   cmake -S . -B build/mac-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/macos-i386.cmake
# ld64.lld cannot link i386, and Debian packages no linker that can: the library's objects are
# compiled (so that the 32-bit sources stay right) and nothing is linked. A Mac whose SDK still
# has i386 links ndll/Mac/ from the same CMake (the README, "Building for a Mac").
set(VANTOREL_MAC_ARCH i386 CACHE STRING "Mac architecture: i386, x86_64 or arm64" FORCE)
set(VANTOREL_COMPILE_ONLY ON)
include(${CMAKE_CURRENT_LIST_DIR}/macos.cmake)
