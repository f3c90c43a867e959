# Cross-builds the Mac library for x86-64 (ndll/Mac64/), macOS 10.13 and later:
#   cmake -S . -B build/mac-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/macos-x86_64.cmake
set(VANTOREL_MAC_ARCH x86_64 CACHE STRING "Mac architecture: i386, x86_64 or arm64" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/macos.cmake)
