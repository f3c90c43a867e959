# The GTK 3 backend, from the system's packages. The library itself holds the loader (loader.c,
# with the check of a module file before it is loaded, module_file.c), the settings store
# (registry.c) and the temp folder (fileutils.c), which are plain C, and loads two modules from the
# library's folder at the first call that needs each: vantorel-glib.so (URLs), linked against
# GLib and GIO only, and vantorel-gtk.so (dialogs, clipboard, screen, key state), linked against
# GTK, GDK's X11 side, XCB and Wayland's client library (module.h). A machine without GTK 3 loads
# the library and its GLib module all the same; a program that only reads settings loads neither.
#
# The settings store is made of the plain C of common/keyfile/ (the interface target
# vantorel_keyfile), which needs neither GLib nor GTK.
#
# Sets VANTOREL_PLATFORM_SOURCES (every source of the library's part and of both modules, which
# the GTK test programs link as their own functions), VANTOREL_PLATFORM_LIBRARIES (the interface
# targets vantorel_gtk, which carries GTK's flags, and vantorel_keyfile, the key file's sources),
# VANTOREL_LIBRARY_PLATFORM_SOURCES and _LIBRARIES (the library's own) and
# VANTOREL_PLATFORM_MODULES (the module targets, built beside the library).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VANTOREL_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 gdk-x11-3.0 x11 xcb wayland-client)
pkg_check_modules(VANTOREL_GIO REQUIRED IMPORTED_TARGET gio-2.0)
find_package(Threads REQUIRED)
include(${PROJECT_SOURCE_DIR}/common/keyfile/keyfile.cmake)

set(vantorel_own_sources)
foreach(group registry fileutils)
  list(APPEND vantorel_own_sources ${CMAKE_CURRENT_LIST_DIR}/${group}.c)
endforeach()
set(vantorel_glib_sources)
foreach(group browser module signals)
  list(APPEND vantorel_glib_sources ${CMAKE_CURRENT_LIST_DIR}/${group}.c)
endforeach()
# The GTK module holds the GLib module's sources too: they share the heap copies of texts.
set(vantorel_gtk_sources ${vantorel_glib_sources})
foreach(group clipboard dialogs display misc common x11)
  list(APPEND vantorel_gtk_sources ${CMAKE_CURRENT_LIST_DIR}/${group}.c)
endforeach()

add_library(vantorel_gtk INTERFACE)
target_include_directories(vantorel_gtk INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../include)
target_link_libraries(vantorel_gtk INTERFACE PkgConfig::VANTOREL_GTK Threads::Threads vantorel_seam)

# vantorel_module(<target> <file name> <sources> <libraries...>)
function(vantorel_module target file sources)
  add_library(${target} MODULE ${${sources}})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include
    ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${ARGN} vantorel_seam Threads::Threads)
  # Only what a module uses becomes a library it needs: GLib's, not GTK's, for the GLib one.
  target_link_options(${target} PRIVATE "LINKER:--no-undefined" "LINKER:--as-needed")
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${file} SUFFIX .so
    LIBRARY_OUTPUT_DIRECTORY "${VANTOREL_NDLL_DIR}/${VANTOREL_BIN}")
endfunction()

# The GLib module's sources see GTK's headers (gtk/common.h) but link nothing of GTK's.
vantorel_module(vantorel_glib_module vantorel-glib vantorel_glib_sources PkgConfig::VANTOREL_GIO)
target_include_directories(vantorel_glib_module PRIVATE ${VANTOREL_GTK_INCLUDE_DIRS})
target_compile_options(vantorel_glib_module PRIVATE ${VANTOREL_GTK_CFLAGS_OTHER})
target_compile_definitions(vantorel_glib_module PRIVATE VANTOREL_GLIB_MODULE_ONLY)
vantorel_module(vantorel_gtk_module vantorel-gtk vantorel_gtk_sources vantorel_gtk)

set(VANTOREL_PLATFORM_SOURCES ${vantorel_own_sources} ${vantorel_gtk_sources})
set(VANTOREL_PLATFORM_LIBRARIES vantorel_gtk vantorel_keyfile)
set(VANTOREL_LIBRARY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/loader.c
  ${CMAKE_CURRENT_LIST_DIR}/module_file.c ${vantorel_own_sources})
set(VANTOREL_LIBRARY_PLATFORM_LIBRARIES Threads::Threads vantorel_keyfile)
set(VANTOREL_PLATFORM_MODULES vantorel_glib_module vantorel_gtk_module)

# Key state asks the X server, and the screen's first call starts GTK, which waits for the X
# server too (each up to 2 s when it does not answer).
set(VANTOREL_PLATFORM_WAITS misc_get_key_state display_get_screen_size)
