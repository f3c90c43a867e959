# The GTK 3 backend: the gtk/ sources on GTK, GDK's X11 side and GLib, from the system's
# packages. Sets VANTOREL_PLATFORM_SOURCES and VANTOREL_PLATFORM_LIBRARIES; the latter is the
# interface target vantorel_gtk, which carries GTK's flags to whatever links it (the library and
# the GTK test programs alike).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VANTOREL_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 gdk-x11-3.0 x11)
find_package(Threads REQUIRED)

set(VANTOREL_PLATFORM_SOURCES)
foreach(group browser clipboard dialogs display fileutils misc registry common)
  list(APPEND VANTOREL_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${group}.c)
endforeach()

add_library(vantorel_gtk INTERFACE)
target_include_directories(vantorel_gtk INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../include)
target_link_libraries(vantorel_gtk INTERFACE PkgConfig::VANTOREL_GTK Threads::Threads vantorel_seam)

set(VANTOREL_PLATFORM_LIBRARIES vantorel_gtk)

# Key state and the screen are asked on the GTK thread, which a host that owns GTK serves only
# while it runs its main loop (up to five seconds).
set(VANTOREL_PLATFORM_WAITS misc_get_key_state display_get_screen_size)
