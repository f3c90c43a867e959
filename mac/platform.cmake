# The macOS backend: the mac/ sources on AppKit and Foundation. They are compiled once, into the
# object library vantorel_mac, against the declarations of mac/apple/include/ (what they use of
# Foundation, AppKit and Core Graphics, as Apple documents it) and the platform's own
# Objective-C runtime, on every platform:
#   - cross-built for a Mac (cmake/macos-*.cmake): with mac/apple/sdk for the C library and the
#     runtime, and linked against its stubs of the frameworks;
#   - on a Mac: with its SDK's C library and runtime, linked against its frameworks (with
#     -DVANTOREL_MAC_SDK_HEADERS=ON against the SDK's framework headers instead of ours);
#   - on Linux: with GNU's runtime, linked against GNUstep. The sources of gnustep_compat/, which
#     add what GNUstep lacks and mend what it gets wrong, are compiled against GNUstep's own
#     headers, with compat.h force-included.
#
# Sets VANTOREL_PLATFORM_SOURCES (mac/'s objects and, on Linux, gnustep_compat/'s sources) and
# VANTOREL_PLATFORM_LIBRARIES, the interface target vantorel_objc, which carries the
# Objective-C flags and the libraries to whatever links it (the library and the GNUstep test
# programs alike).
enable_language(OBJC)
set(apple ${CMAKE_CURRENT_LIST_DIR}/apple)
option(VANTOREL_MAC_SDK_HEADERS
  "On a Mac, compile mac/ against the SDK's framework headers rather than mac/apple/include" OFF)

# What every Objective-C source of the backend is compiled with: the language and the runtime.
add_library(vantorel_objc_runtime INTERFACE)
# gcc compiles Objective-C as gnu89 unless told otherwise, and CMake does not tell it.
target_compile_options(vantorel_objc_runtime INTERFACE $<$<COMPILE_LANGUAGE:OBJC>:-std=gnu11>)

# What the sources of mac/ and of gnustep_compat/ are linked with, and what the test programs
# that call into them are compiled with.
add_library(vantorel_objc INTERFACE)
target_include_directories(vantorel_objc INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../include)
target_link_libraries(vantorel_objc INTERFACE vantorel_seam vantorel_objc_runtime)

if(APPLE)
  target_compile_options(vantorel_objc_runtime INTERFACE
    $<$<COMPILE_LANGUAGE:OBJC>:-fobjc-exceptions>)
  if(VANTOREL_MAC_SDK)
    # The cross-build: the stubs of the frameworks, by path (the linker finds libraries by name,
    # but a framework only through the link its SDK folder has, which this one does without).
    set(frameworks ${VANTOREL_MAC_SDK}/System/Library/Frameworks)
    target_link_libraries(vantorel_objc INTERFACE
      ${frameworks}/AppKit.framework/Versions/C/AppKit.tbd
      ${frameworks}/Foundation.framework/Versions/C/Foundation.tbd
      ${frameworks}/ApplicationServices.framework/Versions/A/ApplicationServices.tbd objc)
  else()
    target_link_libraries(vantorel_objc INTERFACE "-framework AppKit" "-framework Foundation"
      "-framework ApplicationServices" objc)
  endif()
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
  # Its headers are system headers to us: their preprocessor tricks would fail our -Werror. They
  # serve gnustep_compat/ and the tests; mac/ does without them.
  foreach(flag ${gnustep_objc_flags})
    if(flag MATCHES "^-I(/.+)")
      target_include_directories(vantorel_objc SYSTEM INTERFACE ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(FILTER gnustep_objc_flags EXCLUDE REGEX "^-I")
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
    list(APPEND gnustep_objc_flags -fobjc-runtime=gcc "SHELL:-idirafter ${gcc_include}"
      -gdwarf-4)
  endif()
  target_compile_options(vantorel_objc_runtime INTERFACE
    "$<$<COMPILE_LANGUAGE:OBJC>:${gnustep_objc_flags}>")
  set(compat ${CMAKE_CURRENT_LIST_DIR}/gnustep_compat)
  # Against GNUstep's headers, what it lacks is declared by compat.h; Core Graphics, which it has
  # no counterpart for, is taken from mac/apple/include, after GNUstep's own headers.
  target_compile_options(vantorel_objc INTERFACE
    "$<$<COMPILE_LANGUAGE:OBJC>:SHELL:-include ${compat}/compat.h>"
    "$<$<COMPILE_LANGUAGE:OBJC>:SHELL:-idirafter ${apple}/include>")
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

# mac/'s sources, once for the library and every test program.
set(vantorel_mac_sources)
foreach(group browser clipboard dialogs display fileutils misc registry)
  list(APPEND vantorel_mac_sources ${CMAKE_CURRENT_LIST_DIR}/${group}.m)
endforeach()
add_library(vantorel_mac OBJECT ${vantorel_mac_sources})
target_include_directories(vantorel_mac PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../include)
if(NOT (APPLE AND VANTOREL_MAC_SDK_HEADERS))
  target_include_directories(vantorel_mac BEFORE PRIVATE ${apple}/include)
endif()
target_link_libraries(vantorel_mac PRIVATE vantorel_objc_runtime)
if(NOT APPLE)
  # Besides NS and Apple, the names under which GNUstep keeps its own configuration.
  target_compile_options(vantorel_mac PRIVATE "SHELL:-include ${compat}/toolkit_settings.h")
endif()

set(VANTOREL_PLATFORM_SOURCES $<TARGET_OBJECTS:vantorel_mac>)
if(NOT APPLE)
  # Each source makes its repairs in a +load, run as the library loads, in this order: the
  # process information first, before anything can ask GNUstep for it; the property lists' and
  # the defaults' before the others, whose classes may read the defaults as they initialise.
  list(APPEND VANTOREL_PLATFORM_SOURCES
    ${compat}/process.m ${compat}/plist.m ${compat}/defaults.m ${compat}/host_signals.m
    ${compat}/forked.m ${compat}/connections.m ${compat}/pasteboard.m ${compat}/compat.m
    ${compat}/x11.c)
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
# AppKit runs windows on the main thread only: a panel run from another thread waits for the main
# run loop or is refused. The dialogs are kept to it.
set(VANTOREL_PLATFORM_MAIN_THREAD_DIALOGS ON)
