# Cross-builds for 64-bit Windows (x86-64) with mingw-w64 (Debian's g++-mingw-w64-x86-64):
#   cmake -S . -B build/windows64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
set(VANTOREL_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
