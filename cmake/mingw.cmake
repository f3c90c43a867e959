# What the two mingw-w64 toolchain files share; each sets VANTOREL_MINGW_ARCH first. The
# compilers of the posix thread model give C++ its std::thread and std::mutex (the test programs
# use them); the project links their runtime in statically (CMakeLists.txt). No emulator is set:
# the tests run their programs under Wine themselves, in a prefix of their own, never the
# user's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VANTOREL_MINGW_ARCH})
set(VANTOREL_MINGW_TRIPLE ${VANTOREL_MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${VANTOREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTOREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTOREL_MINGW_TRIPLE}-windres)

# Headers and libraries come from the mingw-w64 tree only; tools from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VANTOREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
