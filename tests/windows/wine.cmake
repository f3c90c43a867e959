# What every test of a Windows build needs: Wine, and the session it runs in
# (tests/common/session.cmake).
find_program(WINE wine)
if(NOT WINE)
  message(FATAL_ERROR "The Windows tests run under Wine: run scripts/setup.sh")
endif()

# wine_gtest(<target>): the GoogleTest program in the session, once as it is and once in the
# stand-in host's collecting mode (every text it hands out freed at its next allocation, as hxcpp
# may do, its bytes poisoned first, so a text the library kept reads wrong).
function(wine_gtest target)
  session_test(${target} TIMEOUT 300 COMMAND ${WINE} $<TARGET_FILE:${target}> --gtest_color=no)
  session_test(${target}_collecting TIMEOUT 300
    COMMAND env STANDIN_COLLECTING=1 ${WINE} $<TARGET_FILE:${target}> --gtest_color=no)
endfunction()
