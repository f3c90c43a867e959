# What the three Mac toolchain files share; each sets VANTOREL_MAC_ARCH first. They cross-build
# the Mac library on Linux with Debian's clang and ld64.lld (package lld), with no Apple SDK: mac/
# is compiled against the declarations of mac/apple/include, the C library and the Objective-C
# runtime are those of mac/apple/system, and the library is linked against the text stubs of
# mac/apple/stubs, which name each system library at its install path on a Mac and the symbols
# of it that the library binds. cmake/mac_target.cmake gives each architecture's folder under
# ndll/ and its deployment target. No emulator is set: nothing built here runs here.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR ${VANTOREL_MAC_ARCH})
include(${CMAKE_CURRENT_LIST_DIR}/mac_target.cmake)
vantorel_mac_target(${VANTOREL_MAC_ARCH} vantorel_mac_bin vantorel_mac_architectures
  vantorel_mac_deployment_target)
set(CMAKE_OSX_ARCHITECTURES ${vantorel_mac_architectures})
set(CMAKE_OSX_DEPLOYMENT_TARGET ${vantorel_mac_deployment_target})
set(CMAKE_OSX_SYSROOT "")

get_filename_component(vantorel_apple ${CMAKE_CURRENT_LIST_DIR}/../mac/apple ABSOLUTE)
set(VANTOREL_MAC_STUBS ${vantorel_apple}/stubs)

set(vantorel_mac_triple ${VANTOREL_MAC_ARCH}-apple-macos${vantorel_mac_deployment_target})
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_OBJC_COMPILER clang)
foreach(language C CXX OBJC)
  set(CMAKE_${language}_COMPILER_TARGET ${vantorel_mac_triple})
  # None of this machine's headers: Darwin's C library as mac/apple/system declares it, with
  # clang's own headers (stddef.h, stdint.h, limits.h) after it.
  # (The link passes them on to the driver, which has no use for them there.)
  set(CMAKE_${language}_FLAGS_INIT
    "-nostdlibinc -isystem ${vantorel_apple}/system -Wno-unused-command-line-argument")
  set(CMAKE_${language}_STANDARD_LIBRARIES_INIT ${VANTOREL_MAC_STUBS}/libSystem.tbd)
endforeach()
string(PREPEND CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${vantorel_apple}/system/c++/v1 ")

# ld64.lld against the stubs alone: no default search path, and no library of the compiler's
# (libSystem is the standard library above). Stubs re-exported by another are found beside it.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -Wl,-Z -L${VANTOREL_MAC_STUBS}")
endforeach()
# LLVM's Mach-O tools, which CMake looks for beside the compilers, sit beside clang in Debian.
execute_process(COMMAND clang -print-prog-name=llvm-install-name-tool
  OUTPUT_VARIABLE CMAKE_INSTALL_NAME_TOOL OUTPUT_STRIP_TRAILING_WHITESPACE)
# The compilers are checked by compiling alone: no program can be linked without crt files.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH ${vantorel_apple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
