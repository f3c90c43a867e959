# Haxe test programs for the Neko VM, included by the suites that run them: haxe compiles them
# and neko runs them, with Neko's own libraries (std.ndll) in NEKO_STD_DIR. NEKOPATH replaces
# Neko's default path, so a test that sets it appends that folder.
find_program(HAXE haxe)
find_program(NEKO neko)
find_path(NEKO_STD_DIR std.ndll
  PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/neko /usr/lib/neko /usr/local/lib/neko)
if(NOT HAXE OR NOT NEKO OR NOT NEKO_STD_DIR)
  message(FATAL_ERROR "The Neko tests need haxe, neko and Neko's std.ndll (scripts/setup.sh installs them)")
endif()

# neko_programs(<target> SOURCES <folder> PROGRAMS <name...> [DEPENDS <file...>]
#               [CLASSPATHS <folder...>]): compiles each <folder>/<name>.hx, whose main class is
# <name>, to <name>.n in this build folder, again when it or a file of DEPENDS changes, with the
# classes of CLASSPATHS too; <target> makes them all in the default build.
function(neko_programs target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCES" "PROGRAMS;DEPENDS;CLASSPATHS")
  set(outputs)
  set(classpaths)
  foreach(folder ${arg_CLASSPATHS})
    list(APPEND classpaths -cp ${folder})
  endforeach()
  foreach(program ${arg_PROGRAMS})
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${program}.n)
    add_custom_command(OUTPUT ${output}
      COMMAND ${HAXE} -cp ${arg_SOURCES} ${classpaths} -main ${program} -neko ${output}
      DEPENDS ${arg_SOURCES}/${program}.hx ${arg_DEPENDS}
      COMMENT "Compiling the Neko program ${program}"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
