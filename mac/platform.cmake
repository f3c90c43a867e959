# The macOS backend: the mac/ sources on AppKit and Foundation. A Mac compiles them against its
# frameworks (the top-level file links Cocoa, Carbon and IOKit). Linux compiles the very same
# files against GNUstep, with gnustep_compat/compat.h force-included and the sources of
# gnustep_compat/ added for what GNUstep lacks or gets wrong.
#
# Sets VANTOREL_PLATFORM_SOURCES and VANTOREL_PLATFORM_LIBRARIES; the latter is the interface
# target vantorel_objc, which carries the Objective-C flags to whatever links it (the library
# and the GNUstep test programs alike).
enable_language(OBJC)

set(VANTOREL_PLATFORM_SOURCES)
foreach(group browser clipboard dialogs display fileutils misc registry)
  list(APPEND VANTOREL_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${group}.m)
endforeach()

add_library(vantorel_objc INTERFACE)
target_include_directories(vantorel_objc INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../include)
target_link_libraries(vantorel_objc INTERFACE vantorel_seam)
# gcc compiles Objective-C as gnu89 unless told otherwise, and CMake does not tell it.
target_compile_options(vantorel_objc INTERFACE $<$<COMPILE_LANGUAGE:OBJC>:-std=gnu11>)

if(APPLE)
  target_compile_options(vantorel_objc INTERFACE $<$<COMPILE_LANGUAGE:OBJC>:-fobjc-exceptions>)
else()
  find_program(GNUSTEP_CONFIG gnustep-config REQUIRED)
  foreach(what objc-flags gui-libs)
    execute_process(COMMAND ${GNUSTEP_CONFIG} --${what} RESULT_VARIABLE failed
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(failed)
      message(FATAL_ERROR "gnustep-config --${what} failed")
    endif()
    string(REPLACE "-" "_" what ${what})
    separate_arguments(gnustep_${what} UNIX_COMMAND "${flags}")
  endforeach()
  # CMake tracks dependencies itself; GNUstep's -MMD -MP would drop .d files beside the objects.
  list(REMOVE_ITEM gnustep_objc_flags -MMD -MP)
  # Its headers are system headers to us: their preprocessor tricks would fail our -Werror.
  foreach(flag ${gnustep_objc_flags})
    if(flag MATCHES "^-I(/.+)")
      target_include_directories(vantorel_objc SYSTEM INTERFACE ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(FILTER gnustep_objc_flags EXCLUDE REGEX "^-I")
  set(compat ${CMAKE_CURRENT_LIST_DIR}/gnustep_compat)
  # Headers of the Mac frameworks GNUstep has no counterpart for.
  target_include_directories(vantorel_objc INTERFACE ${compat}/headers)
  # Each source makes its repairs in a +load, run as the library loads, in this order: the
  # process information first, before anything can ask GNUstep for it.
  list(APPEND VANTOREL_PLATFORM_SOURCES
    ${compat}/process.m ${compat}/plist.m ${compat}/defaults.m ${compat}/pasteboard.m
    ${compat}/compat.m ${compat}/x11_screen.c)
  # clang speaks GNUstep's runtime, the one gcc's Objective-C uses, only when told, and finds
  # that runtime's headers (objc/objc.h) only where gcc keeps them: after its own, so that its
  # own stddef.h and the like come first.
  if(CMAKE_OBJC_COMPILER_ID MATCHES "Clang")
    find_program(GCC gcc REQUIRED)
    execute_process(COMMAND ${GCC} -print-file-name=include
      OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS ${gcc_include}/objc/objc.h)
      message(FATAL_ERROR "No objc/objc.h in ${gcc_include} (gobjc installs it)")
    endif()
    # GNUstep's flags ask for -g, for which clang writes DWARF 5; the valgrind of the memory
    # test reads DWARF 4.
    list(APPEND gnustep_objc_flags -fobjc-runtime=gcc -idirafter ${gcc_include} -gdwarf-4)
  endif()
  target_compile_options(vantorel_objc INTERFACE
    "$<$<COMPILE_LANGUAGE:OBJC>:${gnustep_objc_flags};-include;${compat}/compat.h>")
  # The screen is measured off the main thread through Xlib.
  find_package(X11 REQUIRED)
  target_link_libraries(vantorel_objc INTERFACE X11::X11)
  # Libraries go after the objects that need them; the rest are options of the link itself.
  foreach(item ${gnustep_gui_libs})
    if(item MATCHES "^-l")
      target_link_libraries(vantorel_objc INTERFACE ${item})
    else()
      target_link_options(vantorel_objc INTERFACE ${item})
    endif()
  endforeach()
endif()

set(VANTOREL_PLATFORM_LIBRARIES vantorel_objc)

# The screen on the main thread makes the application object (a window server's answer, and on
# GNUstep one that waits for a stopped X server); off it, a connection to the X server.
set(VANTOREL_PLATFORM_WAITS display_get_screen_size)
# One lock for every service group: the settings, the pasteboard and the workspace go through
# Foundation objects that share the process's defaults, notification centre and connections,
# which GNUstep guards for one such caller at a time beside the main thread; the suites prove the
# groups one at a time.
set(VANTOREL_PLATFORM_ONE_LOCK ON)
