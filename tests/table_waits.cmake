# A backend's calls that may wait (VANTOREL_PLATFORM_WAITS) as src/table.cmake takes them,
# checked with cmake -P, writing into a folder of the test's own:
#   cmake "-DWAITS=<names separated by spaces>" -DFOLDER=<folder> -P table_waits.cmake
# Primitives the table says return at once then run in the blocking region; a name that is no
# primitive, or one the table already runs there, stops the configuration with the reason.
cmake_minimum_required(VERSION 3.16)
separate_arguments(VANTOREL_PLATFORM_WAITS UNIX_COMMAND "${WAITS}")
set(VANTOREL_TABLE_DIR ${FOLDER}/table)
set(CMAKE_BINARY_DIR ${FOLDER})
include(${CMAKE_CURRENT_LIST_DIR}/../src/table.cmake)
foreach(name ${VANTOREL_PLATFORM_WAITS})
  if(NOT vantorel_${name}_region STREQUAL "blocking")
    message(FATAL_ERROR "${name} does not run in the blocking region")
  endif()
endforeach()
message(STATUS "in the blocking region: ${VANTOREL_PLATFORM_WAITS}")
