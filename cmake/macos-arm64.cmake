# Cross-builds the Mac library for arm64 (ndll/MacArm64/), macOS 11 and later:
#   cmake -S . -B build/mac-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/macos-arm64.cmake
set(VANTOREL_MAC_ARCH arm64 CACHE STRING "Mac architecture: i386, x86_64 or arm64" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/macos.cmake)
