# Cross-builds for 32-bit Windows (x86) with mingw-w64 (Debian's g++-mingw-w64-i686):
#   cmake -S . -B build/windows32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(VANTOREL_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
