# Tests that need a private desktop (scripts/headless/session.sh), of the kind this configuration
# names in VANTOREL_TEST_SESSION (tests/CMakeLists.txt): gtk, gnustep or wine; none on a Mac, whose
# tests run in the session of the user who runs them. A GTK or GNUstep
# test starts a session of its own and stops it by process id. The Wine session, whose prefix
# takes seconds to make, is one for the whole build folder: the fixture tests session_start and
# session_stop start and stop it (by process id and by prefix), and its tests run in it, those
# that use its desktop (clipboard, focus, windows) one at a time. Every command runs under a KILL
# timeout.
set(session_script ${PROJECT_SOURCE_DIR}/scripts/headless/session.sh)
set(sessions ${CMAKE_BINARY_DIR}/sessions)

# Output that fails a test, by kind: GTK or GLib complaining; GNUstep running without an
# autorelease pool (every platform function must bring its own) or an exception left uncaught.
set(session_failures_gtk
  "(Gtk|Gdk|GLib|GLib-GObject|GLib-GIO)-(WARNING|CRITICAL)|cannot open display")
set(session_failures_gnustep "autorelease called without pool|Uncaught exception")
set(session_failures_wine "")
set(session_failures_wayland ${session_failures_gtk})
set(session_failures_wayland-noseat ${session_failures_gtk})

# The screen of a session that no default would give, to be read back exactly.
set(session_screen_width 1152)
set(session_screen_height 864)
set(session_screen ${session_screen_width}x${session_screen_height})

if(VANTOREL_TEST_SESSION STREQUAL "wine")
  set(session_shared ${sessions}/wine)
  add_test(NAME session_start
    COMMAND bash ${session_script} wine start ${session_shared} ${session_screen})
  add_test(NAME session_stop COMMAND bash ${session_script} wine stop ${session_shared})
  set_tests_properties(session_start PROPERTIES FIXTURES_SETUP session TIMEOUT 180)
  set_tests_properties(session_stop PROPERTIES FIXTURES_CLEANUP session TIMEOUT 120)
endif()

# session_test(<name> [DESKTOP] [KIND <kind>] [SCREEN <WxH>] [TIMEOUT <seconds>]
#              COMMAND <command...>): runs the command in a session (1280x1024 unless SCREEN says
# otherwise; the shared Wine session's is always the one above), of the configuration's kind
# unless KIND names another that a test of its own starts (the GTK tests' wayland and
# wayland-noseat). A Windows program is named as such by the caller (wine <program>).
function(session_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "DESKTOP" "KIND;SCREEN;TIMEOUT" "COMMAND")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  set(kind ${VANTOREL_TEST_SESSION})
  if(arg_KIND)
    set(kind ${arg_KIND})
  endif()
  if(NOT kind)
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
  elseif(session_shared AND NOT arg_KIND)
    add_test(NAME ${name}
      COMMAND bash ${session_script} ${kind} exec ${session_shared} --
              timeout -s KILL ${arg_TIMEOUT} ${arg_COMMAND})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED session)
    if(arg_DESKTOP)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK session_desktop)
    endif()
  else()
    add_test(NAME ${name}
      COMMAND bash ${session_script} ${kind} run ${sessions}/${name} ${arg_SCREEN} --
              timeout -s KILL ${arg_TIMEOUT} ${arg_COMMAND})
  endif()
  math(EXPR ctest_timeout "${arg_TIMEOUT} + 60")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ctest_timeout})
  if(session_failures_${kind})
    set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "${session_failures_${kind}}")
  endif()
  # Under the sanitizers the toolkits' and fontconfig's own leaks would drown ours; leaks are the
  # valgrind runs' business (the memory tests, in the plain builds).
  if(VANTOREL_SANITIZE)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()
