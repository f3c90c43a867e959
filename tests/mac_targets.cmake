# The choice of Mac library, as a configure on a Mac makes it (cmake/mac_target.cmake), checked
# here where no Mac builds: run with cmake -P, it fails on the first wrong answer.
#   cmake -P mac_targets.cmake                         every architecture's folder and targets
#   cmake -DARCHITECTURE=<name> -P mac_targets.cmake   that one alone (a wrong one must fail)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/mac_target.cmake)

if(DEFINED ARCHITECTURE)
  vantorel_mac_target(${ARCHITECTURE} bin architectures target)
  message(STATUS "${ARCHITECTURE}: ndll/${bin}, ${architectures}, macOS ${target}")
  return()
endif()

foreach(case "i386;Mac;10.6" "x86_64;Mac64;10.13" "arm64;MacArm64;11.0")
  list(GET case 0 architecture)
  list(GET case 1 expected_bin)
  list(GET case 2 expected_target)
  vantorel_mac_target(${architecture} bin architectures target)
  if(NOT bin STREQUAL expected_bin OR NOT architectures STREQUAL architecture
     OR NOT target STREQUAL expected_target)
    message(FATAL_ERROR "${architecture}: ndll/${bin}, ${architectures}, macOS ${target}; "
      "expected ndll/${expected_bin}, ${architecture}, macOS ${expected_target}")
  endif()
  message(STATUS "${architecture}: ndll/${bin}, ${architectures}, macOS ${target}")
endforeach()
