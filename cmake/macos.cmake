# What the three Mac toolchain files share; each sets VANTOREL_MAC_ARCH first. They cross-build
# the Mac library on Linux with Debian's clang and ld64.lld (package lld), with no Apple SDK:
# mac/apple/sdk stands in for one, laid out as an SDK is. Its usr/include declares what the
# library uses of Darwin's C library, POSIX threads, dynamic loader, Objective-C runtime and C++
# library; its usr/lib and System/Library/Frameworks hold text stubs (.tbd) of the system
# libraries the library binds, each at its install path on a Mac, naming the symbols of it that
# a release build of the library binds (mac/cross/ makes one; a build optimised otherwise may bind
# other functions of the C library). mac/ itself is compiled against mac/apple/include
# (mac/platform.cmake).
# cmake/mac_target.cmake gives each architecture's folder under ndll/ and its deployment
# target. No emulator is set: nothing built here runs here.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR ${VANTOREL_MAC_ARCH})
include(${CMAKE_CURRENT_LIST_DIR}/mac_target.cmake)
vantorel_mac_target(${VANTOREL_MAC_ARCH} vantorel_mac_bin vantorel_mac_architectures
  vantorel_mac_deployment_target)
set(CMAKE_OSX_ARCHITECTURES ${vantorel_mac_architectures})
set(CMAKE_OSX_DEPLOYMENT_TARGET ${vantorel_mac_deployment_target})
get_filename_component(CMAKE_OSX_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../mac/apple/sdk ABSOLUTE)
# Read by mac/platform.cmake, which links the frameworks' stubs by their paths.
set(VANTOREL_MAC_SDK ${CMAKE_OSX_SYSROOT})

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_OBJC_COMPILER clang)
foreach(language C CXX OBJC)
  set(CMAKE_${language}_COMPILER_TARGET
    ${VANTOREL_MAC_ARCH}-apple-macos${vantorel_mac_deployment_target})
endforeach()
# A Mac's C++ library is libc++ (Debian's clang takes libstdc++ unless told), whose headers clang
# looks for beside itself before the SDK's: the SDK's first.
set(CMAKE_CXX_FLAGS_INIT -stdlib=libc++)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${CMAKE_OSX_SYSROOT}/usr/include/c++/v1)
# The library uses nothing of the C++ library that is linked: no C++ runtime is.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib++")
endforeach()

# LLVM's Mach-O tools, which CMake looks for beside the compilers, sit beside clang in Debian.
execute_process(COMMAND clang -print-prog-name=llvm-install-name-tool
  OUTPUT_VARIABLE CMAKE_INSTALL_NAME_TOOL OUTPUT_STRIP_TRAILING_WHITESPACE)
# The compilers are checked by compiling alone: a program cannot be linked without crt files.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH ${CMAKE_OSX_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
