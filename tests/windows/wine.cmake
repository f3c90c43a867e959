# The Wine session of a Windows build: every test runs in the one private Windows desktop of
# this build folder (scripts/headless/wine_session.sh: Xvfb, a Wine prefix of its own and its
# wineserver), which the fixture tests wine_session_start and wine_session_stop start and stop,
# by process id and by prefix. Tests that share the desktop's clipboard, focus or screen take
# it in turn; every Windows program runs under a KILL timeout.
find_program(WINE wine)
if(NOT WINE)
  message(FATAL_ERROR "The Windows tests run under Wine: run scripts/setup.sh")
endif()

set(wine_session ${PROJECT_SOURCE_DIR}/scripts/headless/wine_session.sh)
set(session ${CMAKE_BINARY_DIR}/wine-session)
# A screen size no default would give, to be read back exactly.
set(screen_width 1152)
set(screen_height 864)

add_test(NAME wine_session_start
  COMMAND bash ${wine_session} start ${session} ${screen_width}x${screen_height})
add_test(NAME wine_session_stop COMMAND bash ${wine_session} stop ${session})
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 180)
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120)

# wine_test(<name> [DESKTOP] [TIMEOUT <seconds>] COMMAND <command...>): runs the command in the
# session. A command that is a Windows program is named as such by the caller (wine <program>).
# DESKTOP: the test uses the desktop (clipboard, focus, windows) and runs alone on it.
function(wine_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "DESKTOP" "TIMEOUT" "COMMAND")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  add_test(NAME ${name}
    COMMAND bash ${wine_session} exec ${session} -- timeout -s KILL ${arg_TIMEOUT} ${arg_COMMAND})
  math(EXPR ctest_timeout "${arg_TIMEOUT} + 30")
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${ctest_timeout})
  if(arg_DESKTOP)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_desktop)
  endif()
endfunction()

# wine_gtest(<target>): the GoogleTest program in the session, once as it is and once in the
# stand-in host's collecting mode (every text it hands out freed at its next allocation, as hxcpp
# may do, its bytes poisoned first, so a text the library kept reads wrong).
function(wine_gtest target)
  wine_test(${target} TIMEOUT 300 COMMAND ${WINE} $<TARGET_FILE:${target}> --gtest_color=no)
  wine_test(${target}_collecting TIMEOUT 300
    COMMAND env STANDIN_COLLECTING=1 ${WINE} $<TARGET_FILE:${target}> --gtest_color=no)
endfunction()
